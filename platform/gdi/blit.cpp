// BitBlt and StretchBlt: ternary raster operations, nearest-pixel stretching
// and the monochrome <-> colour conversion through the DCs' colours.
#include <algorithm>
#include <cstdlib>

#include "gdi_surface.h"
#include "gdi_objects.h"
#include "gdi_dc.h"
#include "gdi_painting.h"

using namespace kv16;
using namespace kv16::gdi;

namespace {

bool RopUsesSource(BYTE table) { return ((table >> 2) ^ table) & 0x33; }
bool RopUsesPattern(BYTE table) { return ((table >> 4) ^ table) & 0x0F; }

// How a source pixel looks on the destination: monochrome sources become the
// destination's text (0) and background (1) colours; colour sources become
// white where they match the source's background colour, black elsewhere.
struct Converter {
    bool monoToColour = false, colourToMono = false;
    uint32_t one = 0, zero = 0, srcBk = 0;
    uint32_t operator()(uint32_t px) const {
        if (monoToColour) return px ? one : zero;
        if (colourToMono) return px == srcBk ? kWhitePixel : 0;
        return px;
    }
};

Converter MakeConverter(const Target& dest, const Target& src) {
    Converter c;
    c.monoToColour = src.surface->mono && !dest.surface->mono;
    c.colourToMono = !src.surface->mono && dest.surface->mono;
    c.one = PixelOf(dest.dc->state.bk);
    c.zero = PixelOf(dest.dc->state.text);
    c.srcBk = PixelOf(src.dc->state.bk);
    return c;
}

// Source rows and columns a destination span maps to (nearest pixel).
// Negative extents on one side only mirror the image.
struct Axis {
    int destStart = 0, count = 0, srcStart = 0, srcCount = 0;
    bool mirror = false;
    int SourceAt(int i) const {
        int u = int(int64_t(i) * srcCount / count);
        return mirror ? srcStart + srcCount - 1 - u : srcStart + u;
    }
};

// A negative extent covers the pixels from the start back to one past the
// end: (x + w + 1) .. x, so that (x + w - 1, -w) mirrors in place.
Axis MakeAxis(int d0, int d1, int s0, int s1) {
    Axis a;
    a.destStart = d1 < d0 ? d1 + 1 : d0;
    a.count = std::abs(d1 - d0);
    a.srcStart = s1 < s0 ? s1 + 1 : s0;
    a.srcCount = std::abs(s1 - s0);
    a.mirror = (d1 < d0) != (s1 < s0);
    return a;
}

BOOL Blit(HDC destDc, int x, int y, int w, int h, HDC srcDc, int sx, int sy, int sw, int sh, DWORD rop) {
    auto dest = ResolveTarget(destDc);
    if (!dest) return FALSE16;
    BYTE table = BYTE(rop >> 16);
    std::optional<Target> src;
    if (RopUsesSource(table)) {
        src = ResolveTarget(srcDc);
        if (!src) return FALSE16;
    }
    const DcState& ds = dest->dc->state;
    IPoint d0 = ToDevice(ds, x, y), d1 = ToDevice(ds, x + w, y + h);
    Axis ax, ay;
    Surface* srcSurface = nullptr;
    Converter convert;
    if (src) {
        const DcState& ss = src->dc->state;
        IPoint s0 = ToDevice(ss, sx, sy), s1 = ToDevice(ss, sx + sw, sy + sh);
        ax = MakeAxis(d0.x, d1.x, s0.x + src->offX, s1.x + src->offX);
        ay = MakeAxis(d0.y, d1.y, s0.y + src->offY, s1.y + src->offY);
        if (ax.srcCount == 0 || ay.srcCount == 0) return TRUE16;
        srcSurface = src->surface;
        convert = MakeConverter(*dest, *src);
    } else {
        ax = MakeAxis(d0.x, d1.x, 0, 1);
        ay = MakeAxis(d0.y, d1.y, 0, 1);
    }
    if (ax.count == 0 || ay.count == 0) return TRUE16;
    // Read every source pixel before writing: source and destination may overlap.
    std::vector<uint32_t> sourcePixels;
    std::vector<uint8_t> sourceValid;
    if (srcSurface) {
        sourcePixels.resize(size_t(ax.count) * size_t(ay.count));
        sourceValid.resize(sourcePixels.size());
        for (int j = 0; j < ay.count; ++j) {
            int syy = ay.SourceAt(j);
            for (int i = 0; i < ax.count; ++i) {
                int sxx = ax.SourceAt(i);
                size_t k = size_t(j) * size_t(ax.count) + size_t(i);
                sourceValid[k] = sxx >= 0 && syy >= 0 && sxx < srcSurface->width && syy < srcSurface->height;
                if (sourceValid[k]) sourcePixels[k] = convert(srcSurface->Row(syy)[sxx]);
            }
        }
    }
    const BrushData* brush = nullptr;
    if (RopUsesPattern(table)) {
        GdiObject* b = FindObject(ds.brush, ObjKind::Brush);
        if (b && !b->brush.null) brush = &b->brush;
    }
    Surface& out = *dest->surface;
    IRect area{ax.destStart + dest->offX, ay.destStart + dest->offY, ax.destStart + dest->offX + ax.count,
               ay.destStart + dest->offY + ay.count};
    ForEachClipped(*dest, area, [&](const IRect& piece) {
        for (int yy = piece.top; yy < piece.bottom; ++yy) {
            uint32_t* row = out.Row(yy);
            size_t base = size_t(yy - area.top) * size_t(ax.count);
            for (int xx = piece.left; xx < piece.right; ++xx) {
                size_t k = base + size_t(xx - area.left);
                if (srcSurface && !sourceValid[k]) continue;
                uint32_t s = srcSurface ? sourcePixels[k] : 0;
                uint32_t p = brush ? BrushPixelAt(*dest, *brush, xx, yy) : 0;
                row[xx] = FitPixel(out, ApplyRop3(table, p, s, row[xx]));
            }
        }
    });
    FinishDrawing(*dest);
    return TRUE16;
}

}  // namespace

BOOL BitBlt(HDC dest, int16_t x, int16_t y, int16_t w, int16_t h, HDC src, int16_t sx, int16_t sy, DWORD rop) {
    return Blit(dest, x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL StretchBlt(HDC dest, int16_t x, int16_t y, int16_t w, int16_t h, HDC src, int16_t sx, int16_t sy,
                int16_t sw, int16_t sh, DWORD rop) {
    return Blit(dest, x, y, w, h, src, sx, sy, sw, sh, rop);
}
