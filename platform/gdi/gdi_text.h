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

struct Glyph {
    int advance = 0, left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> bits;  // one byte per pixel, rows from `top` above the baseline
};
struct FontInstance {
    void* face = nullptr;  // FT_Face; null for the built-in font
    int em = 0;
    int ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
    int aveWidth = 0, maxWidth = 0;
    bool fixedPitch = false;
    mutable size_t glyphBytes = 0;  // pixels of the glyphs rendered so far
    // By code point, filled lazily: the first 256 in an array.
    mutable std::array<std::unique_ptr<Glyph>, 256> latinGlyphs;
    mutable std::unordered_map<uint32_t, std::unique_ptr<Glyph>> otherGlyphs;
};
const FontInstance& FontOfDC(const DeviceContext& dc);
// Code point 0 is the face's default glyph.
const Glyph& GlyphOf(const FontInstance& f, uint32_t codePoint);
const LOGFONT& LogFontOfDC(const DeviceContext& dc);
void ClearFontCache();
uint32_t UnicodeOfAnsi(BYTE ch);  // 0 for the undefined bytes of 0x80-0x9F
inline const Glyph& AnsiGlyphOf(const FontInstance& f, BYTE ch) { return GlyphOf(f, UnicodeOfAnsi(ch)); }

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
std::unique_ptr<FontInstance> MakeFaceInstance(void* face, int em);
std::unique_ptr<FontInstance> MakeBuiltinInstance();
void CloseFaces();

// Installed fonts (font_lookup.cpp): the file of that family in that style,
// none when no installed family has that name.
struct InstalledFace {
    std::string path;
    int index = 0;
};
std::optional<InstalledFace> FindInstalledFace(const std::string& family, bool bold, bool italic);

// Built-in bitmap font (8x16 cells).
constexpr int kBuiltinAdvance = 8, kBuiltinAscent = 14, kBuiltinDescent = 2;
Glyph BuiltinGlyph(uint32_t codePoint);

}  // namespace kv16::gdi
