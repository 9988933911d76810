// FreeType faces, font metrics and the monochrome glyph cache.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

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

Glyph Render(FT_Face face, int em, uint32_t codepoint) {
    Glyph g;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(em));
    FT_UInt index = codepoint ? FT_Get_Char_Index(face, codepoint) : 0;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.advance = int((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = int(bm.width);
    g.height = int(bm.rows);
    g.bits.resize(size_t(g.width) * size_t(g.height));
    for (int y = 0; y < g.height; ++y) {
        const unsigned char* row = bm.buffer + y * bm.pitch;
        for (int x = 0; x < g.width; ++x) {
            bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x] >= 128;
            g.bits[size_t(y * g.width + x)] = on ? 1 : 0;
        }
    }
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
}

// The largest em size whose cell is not taller than asked.
int EmForCellHeight(void* facePtr, int cellHeight) {
    VerticalUnits u = UnitsOf(static_cast<FT_Face>(facePtr));
    int em = std::max(1, cellHeight * u.unitsPerEm / std::max(1, u.ascent + u.descent));
    while (CellHeight(u, em + 1) <= cellHeight) ++em;
    while (em > 1 && CellHeight(u, em) > cellHeight) --em;
    return em;
}

std::unique_ptr<FontInstance> MakeFaceInstance(void* facePtr, int em) {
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
    f->aveWidth = GlyphOf(*f, 'x').advance;
    for (int ch = 0x20; ch <= 0xFF; ++ch) f->maxWidth = std::max(f->maxWidth, AnsiGlyphOf(*f, BYTE(ch)).advance);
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

const Glyph& GlyphOf(const FontInstance& f, uint32_t codePoint) {
    std::unique_ptr<Glyph>& slot = codePoint < f.latinGlyphs.size() ? f.latinGlyphs[codePoint] : f.otherGlyphs[codePoint];
    if (!slot) {
        slot = std::make_unique<Glyph>(f.face ? Render(static_cast<FT_Face>(f.face), f.em, codePoint)
                                              : BuiltinGlyph(codePoint));
        f.glyphBytes += slot->bits.size();
    }
    return *slot;
}

}  // namespace kv16::gdi
