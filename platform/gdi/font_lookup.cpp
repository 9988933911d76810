// Installed fonts by family name, through fontconfig.
#include <fontconfig/fontconfig.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <tuple>

#include "gdi_text.h"

namespace kv16::gdi {
namespace {

// fontconfig keeps caches for the whole process; they go at its end.
FcConfig* Config() {
    static FcConfig* const config = [] {
        FcConfig* loaded = FcInitLoadConfigAndFonts();
        std::atexit([] {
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

std::optional<InstalledFace> Match(const std::string& family, bool bold, bool italic) {
    FcConfig* config = Config();
    if (!config || family.empty()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* face = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!face) return std::nullopt;
    std::optional<InstalledFace> found;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(face, FC_FILE, 0, &file) == FcResultMatch &&
        (IsGenericFamily(family) || NamesFamily(face, family))) {
        if (FcPatternGetInteger(face, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        found = InstalledFace{reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(face);
    return found;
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

}  // namespace kv16::gdi
