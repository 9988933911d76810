// Fonts and glyphs: font instances of a DC, glyph caches, the active code
// page, FreeType faces, installed font lookup and the built-in font.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi_dc.h"

namespace kv16::gdi {

constexpr uint8_t kFullCoverage = 255;
// A glyph's pixels as drawn in one ink over one plain colour (glyph_ink.cpp).
struct InkedPixels {
    uint32_t ink = 0, under = 0;
    bool mono = false;
    std::vector<uint32_t> pixels;  // empty: not made yet
};
constexpr size_t kInkedPerGlyph = 4;
struct Glyph {
    int advance = 0, left = 0, top = 0, width = 0, height = 0;
    // Coverage of each pixel, 0 to kFullCoverage (crisp glyphs have only
    // the two ends), rows from `top` above the baseline.
    std::vector<uint8_t> bits;
    // The colours it was last drawn in and over, reused in turn.
    mutable std::array<InkedPixels, kInkedPerGlyph> inked;
    mutable size_t nextInked = 0;
};
// Each channel of the ink over what is beneath, by the glyph's coverage; a
// monochrome surface takes the ink where it is mostly ink.
uint32_t Shade(bool mono, uint32_t under, uint32_t ink, uint8_t coverage);
// The glyph's pixels drawn in `ink` over a plain `under`, row by row.
const std::vector<uint32_t>& InkedGlyph(const Glyph& g, uint32_t ink, uint32_t under, bool mono);

// How glyphs are drawn (text_settings.cpp): the process's choice.
struct GlyphMode {
    bool smooth = false, fallback = false;
    size_t Index() const { return size_t(smooth) + 2 * size_t(fallback); }
};
constexpr size_t kGlyphModes = 4;
GlyphMode ActiveGlyphMode();

// The face whose gaps installed faces fill: its family and style.
struct FallbackRequest {
    std::string family;
    bool bold = false, italic = false;
};

// Glyphs by code point, filled lazily: the first 256 in an array.
struct GlyphCache {
    std::array<std::unique_ptr<Glyph>, 256> latin;
    std::unordered_map<uint32_t, std::unique_ptr<Glyph>> other;
};

struct FontInstance {
    void* face = nullptr;  // FT_Face; null for the built-in font
    int em = 0;
    int ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
    int aveWidth = 0, maxWidth = 0;  // of the crisp glyphs of the face itself
    bool fixedPitch = false;
    std::optional<FallbackRequest> fallback;  // none: no face stands in
    mutable std::array<GlyphCache, kGlyphModes> glyphs;
    mutable size_t glyphBytes = 0;  // pixels of the glyphs rendered so far
};
const FontInstance& FontOfDC(const DeviceContext& dc);
// Code point 0 is the face's default glyph. Without a mode, the active one.
const Glyph& GlyphOf(const FontInstance& f, uint32_t codePoint, GlyphMode mode);
inline const Glyph& GlyphOf(const FontInstance& f, uint32_t codePoint) {
    return GlyphOf(f, codePoint, ActiveGlyphMode());
}
const LOGFONT& LogFontOfDC(const DeviceContext& dc);
void ClearFontCache();
uint32_t UnicodeOfAnsi(BYTE ch);  // 0 for the undefined bytes of 0x80-0x9F

// One character of a text in the active code page: `bytes` long from where
// it starts; not shown (no glyph, no width) for the continuation bytes that
// open a piece.
struct TextUnit {
    uint32_t codePoint;
    int bytes;
    bool shown;
};
TextUnit NextTextUnit(const char* text, int length, int at);

// FreeType side (glyph_cache.cpp).
void* OpenFace(const std::string& path, int index = 0);  // cached; null when the file cannot be opened
int EmForCellHeight(void* face, int cellHeight);
// With fallbacks, the glyphs the face lacks may come from installed faces.
std::unique_ptr<FontInstance> MakeFaceInstance(void* face, int em, bool fallbacks);
std::unique_ptr<FontInstance> MakeBuiltinInstance();
void CloseFaces();

// Installed fonts (font_lookup.cpp): the file of that family in that style,
// none when no installed family has that name.
struct InstalledFace {
    std::string path;
    int index = 0;
};
std::optional<InstalledFace> FindInstalledFace(const std::string& family, bool bold, bool italic);
// The installed face most like the request's that has a glyph for the code
// point (scalable faces only); none when no installed face has one.
std::optional<InstalledFace> FindFallbackFace(const FallbackRequest& request, uint32_t codePoint);

// Built-in bitmap font (8x16 cells).
constexpr int kBuiltinAdvance = 8, kBuiltinAscent = 14, kBuiltinDescent = 2;
Glyph BuiltinGlyph(uint32_t codePoint);

}  // namespace kv16::gdi
