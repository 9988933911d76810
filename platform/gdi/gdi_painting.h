// Painting on a resolved target, in surface coordinates.
#pragma once
#include "gdi_dc.h"

namespace kv16::gdi {

// Every painter writes through here (or PlotRop2): the screen's rows a
// piece covers are recorded as drawn.
template <class F>
void ForEachClipped(const Target& t, const IRect& r, F&& f) {
    const bool onScreen = t.dc->kind == DcKind::Display;
    for (const IRect& c : t.clip.Rects()) {
        IRect piece = Intersect(c, r);
        if (piece.Empty()) continue;
        if (onScreen) MarkScreenDrawn(piece);
        f(piece);
    }
}
void FillSolid(const Target& t, const IRect& r, uint32_t px);
// Brush fill; rop2 R2_COPYPEN for FillRect-like fills.
void FillWithBrush(const Target& t, const IRect& r, const BrushData& b, int rop2);
uint32_t BrushPixelAt(const Target& t, const BrushData& b, int sx, int sy);
void PlotRop2(const Target& t, int sx, int sy, uint32_t pen, int rop2);
void DrawLineDevice(const Target& t, IPoint a, IPoint b, uint32_t pen, int rop2);

}  // namespace kv16::gdi
