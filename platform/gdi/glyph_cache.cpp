// FreeType faces, font metrics and the glyph caches: crisp or smooth glyphs,
// from the face itself or from installed faces that fill its gaps.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <utf8proc.h>

#include <algorithm>
#include <unordered_map>

#include "gdi_text.h"

namespace kv16::gdi {
namespace {

FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

std::unordered_map<std::string, FT_Face>& Faces() {
    static auto& faces = *new std::unordered_map<std::string, FT_Face>;  // never destroyed: a Stop at exit may still use it
    return faces;
}

// The pixel size each face was last given. Giving it again, even the same
// size, makes FreeType run the font's prep program before the next hinted
// glyph: most of the cost of a glyph.
std::unordered_map<FT_Face, int>& SizesGiven() {
    static auto& sizes = *new std::unordered_map<FT_Face, int>;  // never destroyed, as the faces
    return sizes;
}

void UseSize(FT_Face face, int em) {
    int& given = SizesGiven()[face];
    if (given != em) given = FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) == 0 ? em : 0;
}

// Vertical metrics in font units, as the original platform reads them:
// the OS/2 table's Windows ascent and descent, external leading from the
// line gap that is not already inside them.
struct VerticalUnits {
    int ascent = 0, descent = 0, externalLeading = 0, unitsPerEm = 1;
};

VerticalUnits UnitsOf(FT_Face f) {
    VerticalUnits u;
    u.unitsPerEm = f->units_per_EM ? f->units_per_EM : 1;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
    u.ascent = os2 && os2->usWinAscent ? os2->usWinAscent : f->ascender;
    u.descent = os2 && os2->usWinDescent ? os2->usWinDescent : -f->descender;
    if (hhea) {
        int inside = (u.ascent + u.descent) - (hhea->Ascender - hhea->Descender);
        u.externalLeading = std::max(0, hhea->Line_Gap - inside);
    }
    return u;
}

int Scale(int units, int em, int unitsPerEm) { return (units * em + unitsPerEm / 2) / unitsPerEm; }

int CellHeight(const VerticalUnits& u, int em) {
    return Scale(u.ascent, em, u.unitsPerEm) + Scale(u.descent, em, u.unitsPerEm);
}

// One pixel of a rendered bitmap as coverage: crisp glyphs are on or off.
uint8_t CoverageAt(const FT_Bitmap& bm, const unsigned char* row, int x, bool smooth) {
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x >> 3] >> (7 - (x & 7))) & 1 ? kFullCoverage : 0;
    if (smooth) return row[x];
    return row[x] >= 128 ? kFullCoverage : 0;
}

// Crisp glyphs are hinted for black and white; smooth ones lightly, in grey.
Glyph Render(FT_Face face, int em, uint32_t codepoint, bool smooth) {
    Glyph g;
    UseSize(face, em);
    FT_UInt index = codepoint ? FT_Get_Char_Index(face, codepoint) : 0;
    const FT_Int32 target = smooth ? FT_LOAD_TARGET_LIGHT : FT_LOAD_TARGET_MONO;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | target) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    const FT_Render_Mode mode = smooth ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, mode) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.advance = int((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = int(bm.width);
    g.height = int(bm.rows);
    g.bits.resize(size_t(g.width) * size_t(g.height));
    for (int y = 0; y < g.height; ++y) {
        const unsigned char* row = bm.buffer + y * bm.pitch;
        for (int x = 0; x < g.width; ++x) g.bits[size_t(y * g.width + x)] = CoverageAt(bm, row, x, smooth);
    }
    return g;
}

// The face that draws the code point: the font's own, or in fallback mode
// an installed face that has the glyph the font's face lacks.
FT_Face DrawingFace(const FontInstance& f, uint32_t codePoint, GlyphMode mode) {
    auto face = static_cast<FT_Face>(f.face);
    if (!mode.fallback || !f.fallback || codePoint == 0 || FT_Get_Char_Index(face, codePoint) != 0) return face;
    const std::optional<InstalledFace> other = FindFallbackFace(*f.fallback, codePoint);
    if (!other) return face;
    auto otherFace = static_cast<FT_Face>(OpenFace(other->path, other->index));
    return otherFace ? otherFace : face;
}

// In fallback mode a fixed-pitch font keeps its columns: a character from
// another face takes one cell, a wide character two.
int CellAdvance(const FontInstance& f, uint32_t codePoint, bool fromOtherFace, int advance) {
    const int cells = utf8proc_charwidth(utf8proc_int32_t(codePoint)) == 2 ? 2 : 1;
    return cells == 2 || fromOtherFace ? cells * f.aveWidth : advance;
}

// Smooth glyphs take the advance of the crisp ones, so both measure alike.
Glyph MakeGlyph(const FontInstance& f, uint32_t codePoint, GlyphMode mode) {
    if (!f.face) return BuiltinGlyph(codePoint);
    const FT_Face face = DrawingFace(f, codePoint, mode);
    Glyph g = Render(face, f.em, codePoint, mode.smooth);
    if (mode.smooth) g.advance = GlyphOf(f, codePoint, GlyphMode{false, mode.fallback}).advance;
    else if (mode.fallback && f.fixedPitch) g.advance = CellAdvance(f, codePoint, face != f.face, g.advance);
    return g;
}

}  // namespace

void* OpenFace(const std::string& path, int index) {
    auto& faces = Faces();
    const std::string key = path + '\n' + std::to_string(index);
    if (auto it = faces.find(key); it != faces.end()) return it->second;
    FT_Face face = nullptr;
    if (!Library() || FT_New_Face(Library(), path.c_str(), index, &face) != 0) face = nullptr;
    faces.emplace(key, face);
    return face;
}

void CloseFaces() {
    for (auto& [path, face] : Faces())
        if (face) FT_Done_Face(face);
    Faces().clear();
    SizesGiven().clear();
}

// The largest em size whose cell is not taller than asked.
int EmForCellHeight(void* facePtr, int cellHeight) {
    VerticalUnits u = UnitsOf(static_cast<FT_Face>(facePtr));
    int em = std::max(1, cellHeight * u.unitsPerEm / std::max(1, u.ascent + u.descent));
    while (CellHeight(u, em + 1) <= cellHeight) ++em;
    while (em > 1 && CellHeight(u, em) > cellHeight) --em;
    return em;
}

std::unique_ptr<FontInstance> MakeFaceInstance(void* facePtr, int em, bool fallbacks) {
    auto face = static_cast<FT_Face>(facePtr);
    auto f = std::make_unique<FontInstance>();
    VerticalUnits u = UnitsOf(face);
    f->face = face;
    f->em = em;
    f->ascent = Scale(u.ascent, em, u.unitsPerEm);
    f->descent = Scale(u.descent, em, u.unitsPerEm);
    f->internalLeading = std::max(0, f->ascent + f->descent - em);
    f->externalLeading = Scale(u.externalLeading, em, u.unitsPerEm);
    f->fixedPitch = FT_IS_FIXED_WIDTH(face);
    constexpr GlyphMode kCrisp{};
    f->aveWidth = GlyphOf(*f, 'x', kCrisp).advance;
    for (int ch = 0x20; ch <= 0xFF; ++ch)
        f->maxWidth = std::max(f->maxWidth, GlyphOf(*f, UnicodeOfAnsi(BYTE(ch)), kCrisp).advance);
    if (fallbacks)
        f->fallback = FallbackRequest{face->family_name ? face->family_name : "",
                                      (face->style_flags & FT_STYLE_FLAG_BOLD) != 0,
                                      (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0};
    return f;
}

std::unique_ptr<FontInstance> MakeBuiltinInstance() {
    auto f = std::make_unique<FontInstance>();
    f->em = kBuiltinAscent + kBuiltinDescent;
    f->ascent = kBuiltinAscent;
    f->descent = kBuiltinDescent;
    f->aveWidth = f->maxWidth = kBuiltinAdvance;
    f->fixedPitch = true;
    return f;
}

const Glyph& GlyphOf(const FontInstance& f, uint32_t codePoint, GlyphMode mode) {
    GlyphCache& cache = f.glyphs[mode.Index()];
    std::unique_ptr<Glyph>& slot = codePoint < cache.latin.size() ? cache.latin[codePoint] : cache.other[codePoint];
    if (!slot) {
        slot = std::make_unique<Glyph>(MakeGlyph(f, codePoint, mode));
        f.glyphBytes += slot->bits.size();
    }
    return *slot;
}

}  // namespace kv16::gdi
