// Internal state shared by the GDI sources: surfaces, the object table,
// device contexts and the drawing target a call resolves to.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kv16/gdi.h"
#include "region.h"
#include "window_dc.h"

namespace kv16::gdi {

constexpr uint32_t kWhitePixel = 0xFFFFFF;
constexpr uint32_t kPixelMask = 0xFFFFFF;

// 0x00RRGGBB pixels; monochrome surfaces hold only black and white.
struct Surface {
    int width = 0, height = 0;
    bool mono = false;
    std::vector<uint32_t> pixels;

    Surface() = default;
    Surface(int w, int h, bool isMono, uint32_t fill)
        : width(w), height(h), mono(isMono), pixels(size_t(w) * size_t(h), fill) {}
    uint32_t* Row(int y) { return pixels.data() + size_t(y) * size_t(width); }
    const uint32_t* Row(int y) const { return pixels.data() + size_t(y) * size_t(width); }
    IRect Bounds() const { return {0, 0, width, height}; }
};

uint32_t PixelOf(COLORREF c);   // 0x00BBGGRR -> 0x00RRGGBB
COLORREF ColorOf(uint32_t px);  // and back
uint32_t NearestMono(uint32_t px);
inline uint32_t FitPixel(const Surface& s, uint32_t px) { return s.mono ? NearestMono(px) : px; }
uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dst);
// Ternary raster operation: `table` is the rop's truth table byte.
uint32_t ApplyRop3(BYTE table, uint32_t pat, uint32_t src, uint32_t dst);

// ---- Objects ---------------------------------------------------------------
enum class ObjKind : uint8_t { Pen, Brush, Font, Bitmap, Region, Palette, MetaFile, Icon };

struct PenData {
    int style = PS_SOLID;
    COLORREF color = 0;
};
struct BrushData {
    bool null = false;
    bool pattern = false;
    bool monoPattern = false;  // 1 bits take the DC's background colour, 0 bits its text colour
    COLORREF color = 0;
    std::array<uint32_t, 64> pat{};  // 8x8 pixels, row-major
};
struct MetaRecord;
struct MetaFileData {
    std::vector<MetaRecord> records;
};

struct GdiObject {
    ObjKind kind = ObjKind::Pen;
    bool stock = false;
    PenData pen;
    BrushData brush;
    LOGFONT font{};
    std::shared_ptr<Surface> bitmap;
    HDC selectedInto = 0;  // bitmaps live in at most one DC
    Region region;
    std::vector<COLORREF> palette;
    std::shared_ptr<MetaFileData> metafile;
    std::vector<uint32_t> icon;  // 32x32 ARGB
};

GdiObject* FindObject(HGDIOBJ h);
GdiObject* FindObject(HGDIOBJ h, ObjKind kind);
HGDIOBJ AddObject(GdiObject obj);
HBITMAP DefaultBitmap();  // the 1x1 monochrome bitmap of a fresh memory DC
void EnsureGdiInitialized();

// ---- Device contexts ---------------------------------------------------------
enum class DcKind : uint8_t { Display, Memory, Meta };

struct DcState {
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    HPALETTE palette = 0;
    HBITMAP bitmap = 0;
    COLORREF text = 0, bk = 0xFFFFFF;
    int bkMode = OPAQUE, rop2 = R2_COPYPEN, stretchMode = BLACKONWHITE, mapMode = MM_TEXT;
    int winOrgX = 0, winOrgY = 0, winExtX = 1, winExtY = 1;
    int vpOrgX = 0, vpOrgY = 0, vpExtX = 1, vpExtY = 1;
    bool hasClip = false;
    Region clip;  // device coordinates
    int curX = 0, curY = 0;  // logical
};

struct DeviceContext {
    DcKind kind = DcKind::Memory;
    HWND hwnd = 0;
    int originX = 0, originY = 0;  // surface position of device (0, 0)
    Region base;                   // display DCs: screen pixels they may touch
    DcState state;
    std::vector<DcState> saved;
    std::shared_ptr<MetaFileData> recording;  // metafile DCs
};

DeviceContext* FindDC(HDC h);
HDC AddDC(DeviceContext dc);
void RemoveDC(HDC h);
bool IsSelectedAnywhere(HGDIOBJ h);
void ClearDCs();

// Logical <-> device coordinates.
struct IPoint {
    int x = 0, y = 0;
};
IPoint ToDevice(const DcState& s, int x, int y);
IPoint ToLogical(const DcState& s, int x, int y);
IRect ToDeviceRect(const DcState& s, const RECT& r);  // normalised
IRect ToDeviceRect(const DcState& s, int l, int t, int r, int b);
IRect ToLogicalRect(const DcState& s, const IRect& device);

// What a drawing call paints on: the surface, the device origin on it and the
// pixels it may touch (surface coordinates).
struct Target {
    DeviceContext* dc = nullptr;
    Surface* surface = nullptr;
    int offX = 0, offY = 0;
    Region clip;
};
std::optional<Target> ResolveTarget(HDC hdc);
void FinishDrawing(const Target& t);
Region EffectiveClip(const DeviceContext& dc);  // surface coordinates

// ---- Painting on a target (surface coordinates) --------------------------------
template <class F>
void ForEachClipped(const Target& t, const IRect& r, F&& f) {
    for (const IRect& c : t.clip.Rects()) {
        IRect piece = Intersect(c, r);
        if (!piece.Empty()) f(piece);
    }
}
void FillSolid(const Target& t, const IRect& r, uint32_t px);
// Brush fill; rop2 R2_COPYPEN for FillRect-like fills.
void FillWithBrush(const Target& t, const IRect& r, const BrushData& b, int rop2);
uint32_t BrushPixelAt(const Target& t, const BrushData& b, int sx, int sy);
void PlotRop2(const Target& t, int sx, int sy, uint32_t pen, int rop2);
void DrawLineDevice(const Target& t, IPoint a, IPoint b, uint32_t pen, int rop2);

// ---- Screen --------------------------------------------------------------------
Surface& ScreenSurface();

// ---- Metafile recording ------------------------------------------------------------
enum class MetaOp : uint8_t {
    SelectPen, SelectBrush, SelectFont, FillRect, FrameRect, MoveTo, LineTo, SetPixel, Rectangle,
    TextOut, SetTextColor, SetBkColor, SetBkMode, SetROP2, PatBlt, SetWindowOrg, SetWindowExt
};
struct MetaRecord {
    explicit MetaRecord(MetaOp o, int16_t a0 = 0, int16_t b0 = 0, int16_t c0 = 0, int16_t d0 = 0)
        : op(o), a(a0), b(b0), c(c0), d(d0) {}
    MetaOp op;
    int16_t a = 0, b = 0, c = 0, d = 0;
    DWORD value = 0;
    PenData pen;
    BrushData brush;
    LOGFONT font{};
    std::string text;
};
DeviceContext* RecordingDC(HDC hdc);
void Record(DeviceContext& dc, MetaRecord rec);

// ---- Text ------------------------------------------------------------------------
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
