// Icons: 32x32 ARGB images drawn with their fully transparent pixels left out.
#include <algorithm>

#include "gdi_surface.h"
#include "gdi_objects.h"
#include "gdi_dc.h"
#include "gdi_painting.h"

using namespace kv16::gdi;

namespace {
// Copies a caller's pixels into an object of the shared handle table and paints them through the
// target DC's clip. A handle or DC that cannot be resolved ends the drawing before a pixel
// changes.
constexpr int kIconSize = 32;
}

HICON CreateSimpleIcon(const uint32_t* argb32x32) {
    if (!argb32x32) return 0;
    GdiObject o;
    o.kind = ObjKind::Icon;
    o.icon.assign(argb32x32, argb32x32 + kIconSize * kIconSize);
    return AddObject(std::move(o));
}

BOOL DestroyIcon(HICON icon) {
    if (!FindObject(icon, ObjKind::Icon)) return FALSE16;
    return DeleteObject(icon);
}

BOOL DrawIcon(HDC hdc, int16_t x, int16_t y, HICON icon) {
    GdiObject* o = FindObject(icon, ObjKind::Icon);
    auto t = ResolveTarget(hdc);
    if (!o || !t) return FALSE16;
    IPoint d = ToDevice(t->dc->state, x, y);
    int left = d.x + t->offX, top = d.y + t->offY;
    Surface& s = *t->surface;
    ForEachClipped(*t, {left, top, left + kIconSize, top + kIconSize}, [&](const kv16::IRect& piece) {
        for (int yy = piece.top; yy < piece.bottom; ++yy)
            for (int xx = piece.left; xx < piece.right; ++xx) {
                // Counted from the icon's corner, not the piece's: with left at -5, xx 0 reads
                // column 5.
                uint32_t argb = o->icon[size_t((yy - top) * kIconSize + (xx - left))];
                // Alpha is a test, not a weight: 1 draws as solidly as 255.
                if (argb >> 24) s.Row(yy)[xx] = FitPixel(s, argb & kPixelMask);
            }
    });
    FinishDrawing(*t);
    return TRUE16;
}
