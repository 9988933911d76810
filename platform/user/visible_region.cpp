// What part of the screen a window may paint: its area, inside every
// ancestor's client area, less the windows above it and, with
// WS_CLIPCHILDREN, less its children.
#include "user_state.h"

namespace kv16 {

using namespace user;

static void SubtractSiblingsAbove(const Window& parent, HWND self, Region& vis) {
    bool above = false;
    for (HWND s : parent.children) {
        if (s == self) {
            above = true;
            continue;
        }
        Window* sw = Find(s);
        if (above && sw && (sw->style & WS_VISIBLE)) vis.Subtract(WindowScreenRect(*sw));
    }
}

WindowGeometry QueryWindowGeometry(HWND hwnd, bool clientArea) {
    WindowGeometry g;
    Window* w = Find(hwnd);
    if (!w) return g;
    g.valid = true;
    const IRect area = clientArea ? ClientScreenRect(*w) : WindowScreenRect(*w);
    g.originX = int16_t(area.left);
    g.originY = int16_t(area.top);
    if (!IsShown(*w)) return g;
    Region vis(area);
    vis.IntersectWith(DesktopWindow().rect);
    for (const Window* x = w; Window* p = Find(x->parent); x = p) {
        vis.IntersectWith(ClientScreenRect(*p));
        SubtractSiblingsAbove(*p, x->handle, vis);
    }
    if (w->style & WS_CLIPCHILDREN)
        for (HWND c : w->children)
            if (Window* cw = Find(c); cw && (cw->style & WS_VISIBLE)) vis.Subtract(WindowScreenRect(*cw));
    g.visible = std::move(vis);
    return g;
}

}  // namespace kv16
