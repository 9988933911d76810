// Minimal palettes: selection is tracked, colours are never mapped.
#include "gdi_objects.h"
#include "gdi_dc.h"

using namespace kv16::gdi;

HPALETTE CreateSimplePalette(int count, const COLORREF* colors) {
    GdiObject o;
    o.kind = ObjKind::Palette;
    if (colors && count > 0) o.palette.assign(colors, colors + count);
    return AddObject(std::move(o));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL /*forceBackground*/) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc || !FindObject(palette, ObjKind::Palette)) return 0;
    HPALETTE old = dc->state.palette;
    dc->state.palette = palette;
    return old;
}

// A true-colour device has nothing to realize.
UINT RealizePalette(HDC hdc) {
    (void)hdc;
    return 0;
}
