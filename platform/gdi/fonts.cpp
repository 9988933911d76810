// Logical fonts: creation, mapping of face names to installed fonts (the
// classic names to the DejaVu files), realised instances and text metrics.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>

#include "gdi_objects.h"
#include "gdi_dc.h"
#include "gdi_text.h"
#include "kv16/testing.h"

namespace kv16::gdi {
namespace {

#ifndef KV16_FONT_DIR
#define KV16_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

std::string& FontDirectory() {
    static std::string dir = KV16_FONT_DIR;
    return dir;
}

enum class Family { Sans, Mono, Serif };

std::string Lower(const char* s, size_t max) {
    std::string out(s, strnlen(s, max));
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The classic face names and the DejaVu family that stands for each; an
// empty name picks by the pitch bits.
std::optional<Family> ClassicFamily(const std::string& name, BYTE pitchAndFamily) {
    static const std::map<std::string, Family> kClassic = {
        {"courier new", Family::Mono},      {"courier", Family::Mono},       {"system", Family::Mono},
        {"fixedsys", Family::Mono},         {"terminal", Family::Mono},      {"times new roman", Family::Serif},
        {"tms rmn", Family::Serif},         {"times", Family::Serif},        {"ms serif", Family::Serif},
        {"ms sans serif", Family::Sans},    {"arial", Family::Sans},         {"helv", Family::Sans},
        {"helvetica", Family::Sans},        {"small fonts", Family::Sans},
    };
    if (name.empty()) return (pitchAndFamily & 3) == 1 ? Family::Mono : Family::Sans;
    if (auto it = kClassic.find(name); it != kClassic.end()) return it->second;
    return std::nullopt;
}

std::string FaceName(const LOGFONT& lf) { return Lower(lf.lfFaceName, sizeof lf.lfFaceName); }

// A name that is neither classic nor installed gets the stand-in of its
// generic family, else the sans-serif one.
Family FamilyOf(const LOGFONT& lf) {
    const std::string name = FaceName(lf);
    if (auto classic = ClassicFamily(name, lf.lfPitchAndFamily)) return *classic;
    if (name == "monospace" || name == "mono") return Family::Mono;
    return name == "serif" ? Family::Serif : Family::Sans;
}

// Installed faces are looked up only among the installed fonts, not in a
// folder set for tests.
std::optional<InstalledFace> InstalledFaceOf(const std::string& name, bool bold, bool italic) {
    if (FontDirectory() != KV16_FONT_DIR || ClassicFamily(name, 0)) return std::nullopt;
    return FindInstalledFace(name, bold, italic);
}

std::string FileOf(Family family, bool bold, bool italic) {
    std::string base = family == Family::Mono ? "DejaVuSansMono" : family == Family::Serif ? "DejaVuSerif" : "DejaVuSans";
    const char* slant = family == Family::Serif ? "Italic" : "Oblique";
    std::string style = bold ? "Bold" : "";
    if (italic) style += slant;
    return FontDirectory() + "/" + base + (style.empty() ? "" : "-" + style) + ".ttf";
}

constexpr int kDefaultCellHeight = 16;

struct Cache {
    std::map<std::pair<std::string, int>, std::unique_ptr<FontInstance>> instances;
    std::map<std::string, const FontInstance*> byRequest;
    std::unique_ptr<FontInstance> builtin;
    // The last few requests and their instances: a paint asks for the same
    // few fonts (the text's, a bar's) in every call, which then costs a
    // compare instead of a key and a lookup.
    struct Recent {
        LOGFONT request{};
        const FontInstance* instance = nullptr;
    };
    std::array<Recent, 4> recent{};
    size_t nextRecent = 0;  // the slot the next new request takes
};

static_assert(sizeof(LOGFONT) == 50, "LOGFONT has no padding: requests compare as bytes");

Cache& C() {
    static Cache& c = *new Cache;  // never destroyed: a Stop at exit may still use it
    return c;
}

const FontInstance& Builtin() {
    if (!C().builtin) C().builtin = MakeBuiltinInstance();
    return *C().builtin;
}

const FontInstance& InstanceFor(const std::string& key, void* face, int height) {
    int em = height < 0 ? -height : EmForCellHeight(face, height == 0 ? kDefaultCellHeight : height);
    em = std::clamp(em, 1, 1000);
    auto& slot = C().instances[{key, em}];
    // Faces from a folder for tests take no stand-ins from the installed ones.
    if (!slot) slot = MakeFaceInstance(face, em, FontDirectory() == KV16_FONT_DIR);
    return *slot;
}

// The installed face of that name; else the classic stand-in's styled file,
// else its regular one; else the built-in font.
const FontInstance& Realise(const LOGFONT& lf) {
    bool bold = lf.lfWeight >= 600, italic = lf.lfItalic != 0;
    if (auto installed = InstalledFaceOf(FaceName(lf), bold, italic))
        if (void* face = OpenFace(installed->path, installed->index))
            return InstanceFor(installed->path + '\n' + std::to_string(installed->index), face, lf.lfHeight);
    Family family = FamilyOf(lf);
    for (const std::string& path : {FileOf(family, bold, italic), FileOf(family, false, false)})
        if (void* face = OpenFace(path)) return InstanceFor(path, face, lf.lfHeight);
    return Builtin();
}

std::string RequestKey(const LOGFONT& lf) {
    return Lower(lf.lfFaceName, sizeof lf.lfFaceName) + '\n' + std::to_string(lf.lfHeight) + '\n' +
           std::to_string(lf.lfWeight >= 600) + std::to_string(lf.lfItalic != 0) +
           std::to_string(lf.lfPitchAndFamily & 3);
}

}  // namespace

const LOGFONT& LogFontOfDC(const DeviceContext& dc) {
    GdiObject* o = FindObject(dc.state.font, ObjKind::Font);
    if (!o) o = FindObject(GetStockObject(SYSTEM_FONT), ObjKind::Font);
    return o->font;
}

// Glyph pixels the cache may hold before a new size starts it afresh: a
// process that asks for ever more sizes would otherwise keep every glyph of
// each (one large size alone renders megabytes).
constexpr size_t kGlyphBudgetBytes = size_t(16) << 20;

size_t CachedGlyphBytes() {
    size_t bytes = C().builtin ? C().builtin->glyphBytes : 0;
    for (const auto& [key, instance] : C().instances) bytes += instance->glyphBytes;
    return bytes;
}

// An instance is used only within the one call that asked for it, so
// dropping the others before realising a new one leaves nothing dangling.
const FontInstance& FontOfDC(const DeviceContext& dc) {
    const LOGFONT& lf = LogFontOfDC(dc);
    Cache& c = C();
    for (const Cache::Recent& r : c.recent)
        if (r.instance && std::memcmp(&r.request, &lf, sizeof lf) == 0) return *r.instance;
    std::string key = RequestKey(lf);
    const FontInstance* found = nullptr;
    if (auto it = c.byRequest.find(key); it != c.byRequest.end()) {
        found = it->second;
    } else {
        if (CachedGlyphBytes() > kGlyphBudgetBytes) ClearFontCache();
        found = &Realise(lf);
        c.byRequest[key] = found;
    }
    c.recent[c.nextRecent] = {lf, found};
    c.nextRecent = (c.nextRecent + 1) % c.recent.size();
    return *found;
}

void ClearFontCache() {
    C().recent = {};
    C().byRequest.clear();
    C().instances.clear();
    C().builtin.reset();
}

// Windows ANSI: ISO 8859-1 plus the 0x80-0x9F block.
uint32_t UnicodeOfAnsi(BYTE ch) {
    static constexpr uint16_t k80[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (ch >= 0x80 && ch <= 0x9F) return k80[ch - 0x80];
    return ch;
}

}  // namespace kv16::gdi

using namespace kv16::gdi;

size_t GdiFontCacheGlyphBytes() { return CachedGlyphBytes(); }

void SetFontDirectoryForTests(const char* directory) {
    FontDirectory() = directory ? directory : KV16_FONT_DIR;
    ClearFontCache();
    CloseFaces();
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return 0;
    GdiObject o;
    o.kind = ObjKind::Font;
    o.font = *lf;
    o.font.lfFaceName[sizeof o.font.lfFaceName - 1] = 0;
    return AddObject(std::move(o));
}

HFONT CreateFont(int16_t height, int16_t width, int16_t escapement, int16_t orientation, int16_t weight,
                 BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                 BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, const char* faceName) {
    LOGFONT lf{height,    width,        escapement,    orientation, weight,  italic,        underline,
               strikeOut, charSet,      outPrecision,  clipPrecision, quality, pitchAndFamily, {}};
    if (faceName) std::strncpy(lf.lfFaceName, faceName, sizeof lf.lfFaceName - 1);
    return CreateFontIndirect(&lf);
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc || !tm) return FALSE16;
    const LOGFONT& lf = LogFontOfDC(*dc);
    const FontInstance& f = FontOfDC(*dc);
    // A fixed-pitch face installed under its own name is a modern family.
    Family family = f.face && f.fixedPitch ? Family::Mono : FamilyOf(lf);
    *tm = {};
    tm->tmHeight = int16_t(f.ascent + f.descent);
    tm->tmAscent = int16_t(f.ascent);
    tm->tmDescent = int16_t(f.descent);
    tm->tmInternalLeading = int16_t(f.internalLeading);
    tm->tmExternalLeading = int16_t(f.externalLeading);
    tm->tmAveCharWidth = int16_t(f.aveWidth);
    tm->tmMaxCharWidth = int16_t(f.maxWidth);
    tm->tmWeight = int16_t(lf.lfWeight ? lf.lfWeight : FW_NORMAL);
    tm->tmItalic = lf.lfItalic ? 1 : 0;
    tm->tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm->tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x80;
    tm->tmBreakChar = 0x20;
    // The pitch bit is set for variable-pitch fonts, as in the original.
    BYTE familyBits = family == Family::Mono ? 0x30 : family == Family::Serif ? 0x10 : 0x20;
    tm->tmPitchAndFamily = BYTE(familyBits | (f.fixedPitch ? 0 : 1) | (f.face ? 0x04 : 0));
    tm->tmCharSet = 0;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    return TRUE16;
}

int16_t GetTextFace(HDC hdc, int16_t size, char* face) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc || !face || size <= 0) return 0;
    const LOGFONT& lf = LogFontOfDC(*dc);
    size_t n = std::min(strnlen(lf.lfFaceName, sizeof lf.lfFaceName), size_t(size - 1));
    std::memcpy(face, lf.lfFaceName, n);
    face[n] = 0;
    return int16_t(n);
}

BOOL IsFontInstalled(const char* face) {
    if (!face) return FALSE16;
    LOGFONT lf{};
    std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
    const std::string name = FaceName(lf);
    if (auto family = ClassicFamily(name, 0)) return OpenFace(FileOf(*family, false, false)) ? TRUE16 : FALSE16;
    return InstalledFaceOf(name, false, false) ? TRUE16 : FALSE16;
}
