// Installed fonts by family name, through fontconfig.
#include <fontconfig/fontconfig.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <tuple>

#include "gdi_text.h"

namespace kv16::gdi {
namespace {

using StyleKey = std::tuple<std::string, bool, bool>;

// The installed faces sorted by likeness to a family and style, for the
// glyphs that family lacks. Never destroyed but at exit, with fontconfig.
std::map<StyleKey, FcFontSet*>& SortedFaces() {
    static auto& sorted = *new std::map<StyleKey, FcFontSet*>;
    return sorted;
}

// fontconfig keeps caches for the whole process; they go at its end.
FcConfig* Config() {
    static FcConfig* const config = [] {
        FcConfig* loaded = FcInitLoadConfigAndFonts();
        std::atexit([] {
            for (auto& [key, set] : SortedFaces())
                if (set) FcFontSetDestroy(set);
            SortedFaces().clear();
            if (config) FcConfigDestroy(config);
            FcFini();
        });
        return loaded;
    }();
    return config;
}

// Family names compare without case and blanks, as fontconfig compares them.
std::string Folded(const char* name) {
    std::string out;
    for (const char* c = name; *c; ++c)
        if (*c != ' ') out.push_back(char(std::tolower(static_cast<unsigned char>(*c))));
    return out;
}

// Names that stand for the system's choice rather than one family.
bool IsGenericFamily(const std::string& name) {
    const std::string folded = Folded(name.c_str());
    for (const char* generic : {"monospace", "mono", "sans-serif", "sans", "serif"})
        if (folded == generic) return true;
    return false;
}

// fontconfig always answers with its closest face; it is the asked family
// only when one of the face's family names is the name asked for.
bool NamesFamily(FcPattern* face, const std::string& name) {
    const std::string wanted = Folded(name.c_str());
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(face, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        if (Folded(reinterpret_cast<const char*>(family)) == wanted) return true;
    return false;
}

// A request for a scalable face of that family and style, with the
// configuration's and the default substitutions made.
FcPattern* StylePattern(FcConfig* config, const std::string& family, bool bold, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

std::optional<InstalledFace> FileOf(FcPattern* face) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
    int index = 0;
    if (FcPatternGetInteger(face, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    return InstalledFace{reinterpret_cast<const char*>(file), index};
}

std::optional<InstalledFace> Match(const std::string& family, bool bold, bool italic) {
    FcConfig* config = Config();
    if (!config || family.empty()) return std::nullopt;
    FcPattern* pattern = StylePattern(config, family, bold, italic);
    FcResult result = FcResultNoMatch;
    FcPattern* face = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!face) return std::nullopt;
    std::optional<InstalledFace> found;
    if (IsGenericFamily(family) || NamesFamily(face, family)) found = FileOf(face);
    FcPatternDestroy(face);
    return found;
}

FcFontSet* SortedFor(const FallbackRequest& request) {
    const StyleKey key{request.family, request.bold, request.italic};
    auto it = SortedFaces().find(key);
    if (it != SortedFaces().end()) return it->second;
    FcFontSet* sorted = nullptr;
    if (FcConfig* config = Config()) {
        FcPattern* pattern = StylePattern(config, request.family, request.bold, request.italic);
        FcResult result = FcResultNoMatch;
        sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result);
        FcPatternDestroy(pattern);
    }
    return SortedFaces().emplace(key, sorted).first->second;
}

// Bitmap faces (colour emoji among them) have no size of ours to draw at.
bool DrawsCodePoint(FcPattern* face, uint32_t codePoint) {
    FcCharSet* charset = nullptr;
    FcBool scalable = FcFalse;
    return FcPatternGetCharSet(face, FC_CHARSET, 0, &charset) == FcResultMatch &&
           FcCharSetHasChar(charset, codePoint) &&
           FcPatternGetBool(face, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable;
}

std::optional<InstalledFace> MatchFallback(const FallbackRequest& request, uint32_t codePoint) {
    FcFontSet* sorted = SortedFor(request);
    for (int i = 0; sorted && i < sorted->nfont; ++i)
        if (DrawsCodePoint(sorted->fonts[i], codePoint)) return FileOf(sorted->fonts[i]);
    return std::nullopt;
}

}  // namespace

std::optional<InstalledFace> FindInstalledFace(const std::string& family, bool bold, bool italic) {
    // never destroyed: a Stop at exit may still use it
    static auto& known = *new std::map<std::tuple<std::string, bool, bool>, std::optional<InstalledFace>>;
    const auto key = std::make_tuple(family, bold, italic);
    auto it = known.find(key);
    if (it == known.end()) it = known.emplace(key, Match(family, bold, italic)).first;
    return it->second;
}

std::optional<InstalledFace> FindFallbackFace(const FallbackRequest& request, uint32_t codePoint) {
    // never destroyed: a Stop at exit may still use it
    static auto& known = *new std::map<std::tuple<std::string, bool, bool, uint32_t>, std::optional<InstalledFace>>;
    const auto key = std::make_tuple(request.family, request.bold, request.italic, codePoint);
    auto it = known.find(key);
    if (it == known.end()) it = known.emplace(key, MatchFallback(request, codePoint)).first;
    return it->second;
}

}  // namespace kv16::gdi
