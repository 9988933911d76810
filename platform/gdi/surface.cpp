// Pixel arithmetic and the primitive painters every raster call ends in.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gdi_surface.h"
#include "gdi_objects.h"
#include "gdi_dc.h"
#include "gdi_painting.h"

namespace kv16::gdi {

uint32_t PixelOf(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }

COLORREF ColorOf(uint32_t px) { return RGB(BYTE(px >> 16), BYTE(px >> 8), BYTE(px)); }

uint32_t NearestMono(uint32_t px) {
    unsigned sum = ((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF);
    return sum >= 3 * 128 ? kWhitePixel : 0;
}

// The R2 codes are 1 + a truth table over (pen, destination):
// bit 3 pen=1 dst=1, bit 2 pen=1 dst=0, bit 1 pen=0 dst=1, bit 0 pen=0 dst=0.
uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dst) {
    switch (rop2) {
        case R2_COPYPEN: return pen;
        case R2_XORPEN: return (pen ^ dst) & kPixelMask;
        case R2_NOP: return dst;
        case R2_NOT: return ~dst & kPixelMask;
        case R2_BLACK: return 0;
        case R2_WHITE: return kWhitePixel;
        default: break;
    }
    unsigned table = unsigned(rop2 - 1) & 0xF;
    uint32_t r = 0;
    if (table & 8) r |= pen & dst;
    if (table & 4) r |= pen & ~dst;
    if (table & 2) r |= ~pen & dst;
    if (table & 1) r |= ~pen & ~dst;
    return r & kPixelMask;
}

// Bit i of the table is the result for pattern = bit 2 of i, source = bit 1, destination = bit 0.
uint32_t ApplyRop3(BYTE table, uint32_t pat, uint32_t src, uint32_t dst) {
    switch (table) {
        case 0xCC: return src;
        case 0x66: return (src ^ dst) & kPixelMask;
        case 0x88: return src & dst;
        case 0xEE: return (src | dst) & kPixelMask;
        case 0x33: return ~src & kPixelMask;
        case 0xF0: return pat;
        case 0x00: return 0;
        case 0xFF: return kWhitePixel;
        case 0x55: return ~dst & kPixelMask;
        case 0xAA: return dst;
        default: break;
    }
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(table & (1 << i))) continue;
        uint32_t p = (i & 4) ? pat : ~pat;
        uint32_t s = (i & 2) ? src : ~src;
        uint32_t d = (i & 1) ? dst : ~dst;
        r |= p & s & d;
    }
    return r & kPixelMask;
}

// The piece's first row is filled by doubling copies and the others copied
// from it: the library's copy runs at memory speed where a loop of stores
// may not.
void FillSolid(const Target& t, const IRect& r, uint32_t px) {
    px = FitPixel(*t.surface, px);
    ForEachClipped(t, r, [&](const IRect& piece) {
        const size_t width = size_t(piece.right - piece.left);
        uint32_t* first = t.surface->Row(piece.top) + piece.left;
        first[0] = px;
        for (size_t done = 1; done < width; done *= 2)
            std::memcpy(first + done, first, std::min(done, width - done) * sizeof(uint32_t));
        for (int y = piece.top + 1; y < piece.bottom; ++y)
            std::memcpy(t.surface->Row(y) + piece.left, first, width * sizeof(uint32_t));
    });
}

// Patterns are aligned to the device origin of the DC.
uint32_t BrushPixelAt(const Target& t, const BrushData& b, int sx, int sy) {
    if (!b.pattern) return PixelOf(b.color);
    int px = (sx - t.offX) & 7, py = (sy - t.offY) & 7;
    uint32_t v = b.pat[size_t(py * 8 + px)];
    if (b.monoPattern) return v ? PixelOf(t.dc->state.bk) : PixelOf(t.dc->state.text);
    return v;
}

void FillWithBrush(const Target& t, const IRect& r, const BrushData& b, int rop2) {
    if (b.null || rop2 == R2_NOP) return;
    if (!b.pattern && rop2 == R2_COPYPEN) {
        FillSolid(t, r, PixelOf(b.color));
        return;
    }
    Surface& s = *t.surface;
    ForEachClipped(t, r, [&](const IRect& piece) {
        for (int y = piece.top; y < piece.bottom; ++y) {
            uint32_t* row = s.Row(y);
            for (int x = piece.left; x < piece.right; ++x)
                row[x] = FitPixel(s, ApplyRop2(rop2, BrushPixelAt(t, b, x, y), row[x]));
        }
    });
}

void PlotRop2(const Target& t, int sx, int sy, uint32_t pen, int rop2) {
    if (!t.clip.Contains(sx, sy)) return;
    if (t.dc->kind == DcKind::Display) MarkScreenDrawn({sx, sy, sx + 1, sy + 1});
    uint32_t& d = t.surface->Row(sy)[sx];
    d = FitPixel(*t.surface, ApplyRop2(rop2, pen, d));
}

// Bresenham from a (included) to b (excluded), device coordinates.
void DrawLineDevice(const Target& t, IPoint a, IPoint b, uint32_t pen, int rop2) {
    int ox = t.offX, oy = t.offY;
    if (a.y == b.y || a.x == b.x) {
        // Axis-aligned lines are rectangles one pixel thick.
        IRect r = a.y == b.y ? IRect{std::min(a.x, b.x + 1), a.y, std::max(a.x + 1, b.x), a.y + 1}
                             : IRect{a.x, std::min(a.y, b.y + 1), a.x + 1, std::max(a.y + 1, b.y)};
        if (a.x == b.x && a.y == b.y) return;
        r = {r.left + ox, r.top + oy, r.right + ox, r.bottom + oy};
        BrushData solid;
        solid.color = ColorOf(pen);
        FillWithBrush(t, r, solid, rop2);
        return;
    }
    int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    int stepX = a.x < b.x ? 1 : -1, stepY = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    int x = a.x, y = a.y;
    while (x != b.x || y != b.y) {
        PlotRop2(t, x + ox, y + oy, pen, rop2);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += stepX;
        }
        if (e2 <= dx) {
            err += dx;
            y += stepY;
        }
    }
}

}  // namespace kv16::gdi
