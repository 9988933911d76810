// Update regions and the paint cycle: invalidation, validation,
// BeginPaint/EndPaint, window DCs and ScrollWindow.
#include "kv16/gdi.h"
#include "user_state.h"

namespace kv16::user {
namespace {
// Keeps the update region of each window, in client coordinates, with its erase flag, and turns
// them into painting. Invalidation adds to the region; ValidateRect and BeginPaint empty it, and
// as long as something is left the window is due another WM_PAINT. Damage to the frame is kept
// apart in nonClientDirty and drawn by FlushNonClient. Clips for display DCs and pixel moves are
// in screen coordinates, so regions are shifted by the geometry's origin on the way.
IRect ClientBox(const Window& w) {
    IRect c = ComputeLayout(w).client;
    return {0, 0, c.right - c.left, c.bottom - c.top};
}

IRect Shifted(IRect r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

void AddUpdate(Window& w, const IRect& r, bool erase) {
    // An empty rectangle must not set the erase flag either, as there would be nothing to erase.
    if (r.Empty()) return;
    w.update.Add(r);
    if (erase) w.erase = true;
}

bool Covers(const IRect& outer, const IRect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Without WS_CLIPCHILDREN the parent's paint covers its children, so they
// are invalidated with it.
void InvalidateClientArea(Window& w, const IRect& r, bool erase) {
    AddUpdate(w, r, erase);
    if (w.style & WS_CLIPCHILDREN) return;
    for (HWND c : w.children) {
        Window* cw = Find(c);
        if (!cw || !(cw->style & WS_VISIBLE)) continue;
        IRect hit = Intersect(r, cw->rect);
        if (hit.Empty()) continue;
        // The child's client area in the parent's client coordinates, the same ones that r and hit
        // use.
        const IRect client = Shifted(ComputeLayout(*cw).client, cw->rect.left, cw->rect.top);
        if (!Covers(client, hit)) cw->nonClientDirty = true;
        // Back to the child's own origin: a child at left 10 with a border of 1 has its client
        // area at 11, so a hit starting at 20 becomes 9.
        InvalidateClientArea(*cw, Shifted(Intersect(hit, client), -client.left, -client.top), erase);
    }
}
}  // namespace

void InvalidateWhole(HWND hwnd, bool erase) {
    Window* w = Find(hwnd);
    if (!w) return;
    w->nonClientDirty = true;
    AddUpdate(*w, ClientBox(*w), erase);
    // Children are included whatever the parent's WS_CLIPCHILDREN says, unlike in
    // InvalidateClientArea.
    for (HWND c : w->children) InvalidateWhole(c, erase);
}

void InvalidateScreenArea(const IRect& area, HWND exclude) {
    for (HWND h : WindowsInPaintOrder()) {
        Window* w = Find(h);
        if (!w || IsDescendant(h, exclude) || !IsShown(*w)) continue;
        IRect ws = WindowScreenRect(*w);
        IRect hit = Intersect(ws, area);
        if (hit.Empty()) continue;
        IRect cs = ClientScreenRect(*w);
        IRect inClient = Intersect(hit, cs);
        // A hit that reaches outside the client area has touched the frame.
        if (!Covers(cs, hit)) w->nonClientDirty = true;
        AddUpdate(*w, Shifted(inClient, -cs.left, -cs.top), true);
    }
}

HDC CreateWindowDC(HWND hwnd) {
    EnsureDesktopScreen();
    return kv16::CreateDisplayDC(hwnd, kv16::QueryWindowGeometry(hwnd, false), nullptr);
}

}  // namespace kv16::user

using namespace kv16;
using namespace kv16::user;

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (hwnd == 0) {
        for (HWND h : WindowsInPaintOrder()) InvalidateWhole(h, erase);
        return;
    }
    Window* w = Find(hwnd);
    if (!w) return;
    IRect box = ClientBox(*w);
    InvalidateClientArea(*w, rect ? Intersect(ToIRect(*rect), box) : box, erase);
}

void ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = Find(hwnd);
    if (!w) return;
    if (rect)
        w->update.Subtract(ToIRect(*rect));
    else
        w->update.Clear();
    // A flag left behind would make a later invalidation erase although it asked not to.
    if (w->update.Empty()) w->erase = false;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
    Window* w = Find(hwnd);
    if (!w) return FALSE16;
    if (rect) *rect = ToRECT(w->update.Bounds());
    if (w->update.Empty()) return FALSE16;
    if (erase && w->erase) {
        // Cleared before the message, so neither a nested call nor the next BeginPaint erases a
        // second time.
        w->erase = false;
        EnsureDesktopScreen();
        WindowGeometry g = QueryWindowGeometry(hwnd, true);
        // A copy: the region itself stays, since asking for it does not validate it.
        Region clip = w->update;
        clip.Offset(g.originX, g.originY);
        HDC hdc = CreateDisplayDC(hwnd, g, &clip);
        SendMessage(hwnd, WM_ERASEBKGND, hdc, 0);
        DeleteDisplayDC(hdc);
    }
    return TRUE16;
}

void UpdateWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w || !IsShown(*w)) return;
    FlushNonClient(hwnd);
    // Looked up again rather than trusting the pointer from before the frame was drawn.
    w = Find(hwnd);
    if (w && !w->update.Empty()) SendMessage(hwnd, WM_PAINT, 0, 0);
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    if (!ps) return 0;
    *ps = {};
    // The structure is already zeroed, so an EndPaint after this failure finds no DC and deletes
    // nothing.
    if (!Find(hwnd)) return 0;
    FlushNonClient(hwnd);
    Window* w = Find(hwnd);
    if (!w) return 0;
    ++w->paintsBegun;
    // Taken out before the erase message and the application's drawing, so whatever they
    // invalidate is kept for the next paint instead of being lost.
    Region update = std::move(w->update);
    w->update.Clear();
    const bool erase = w->erase;
    w->erase = false;
    EnsureDesktopScreen();
    WindowGeometry g = QueryWindowGeometry(hwnd, true);
    Region clip = update;
    clip.Offset(g.originX, g.originY);
    HDC hdc = CreateDisplayDC(hwnd, g, &clip);
    ps->hdc = hdc;
    ps->rcPaint = ToRECT(update.Bounds());
    ps->fErase = FALSE16;
    // A handler that returns 0 has not erased, and fErase then tells the application to do it.
    if (erase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, hdc, 0) ? FALSE16 : TRUE16;
    return hdc;
}

void EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) DeleteDisplayDC(ps->hdc);
}

HDC GetDC(HWND hwnd) {
    EnsureDesktopScreen();
    if (hwnd == 0) {
        WindowGeometry g;
        g.valid = true;
        g.visible = Region(DesktopWindow().rect);
        return CreateDisplayDC(0, g, nullptr);
    }
    if (!Find(hwnd)) return 0;
    return CreateDisplayDC(hwnd, QueryWindowGeometry(hwnd, true), nullptr);
}

int16_t ReleaseDC(HWND, HDC hdc) {
    if (!hdc) return 0;
    DeleteDisplayDC(hdc);
    return 1;
}

// Moves what is on screen and invalidates what the move could not supply:
// the uncovered area, and destination pixels whose source was not visible.
void ScrollWindow(HWND hwnd, int16_t dx, int16_t dy, const RECT* scrollRect, const RECT* clipRect) {
    Window* w = Find(hwnd);
    if (!w || (dx == 0 && dy == 0)) return;
    const IRect box = ClientBox(*w);
    const IRect sr = scrollRect ? Intersect(ToIRect(*scrollRect), box) : box;
    const IRect cr = clipRect ? Intersect(ToIRect(*clipRect), box) : box;
    // Only pixels inside both rectangles move, and dst is cut to the clip again. For a box 100
    // wide and dx 10, src covers 0 to 100 and dst 10 to 100.
    const IRect src = Intersect(sr, cr);
    if (src.Empty()) return;
    const IRect dst = Intersect(Shifted(src, dx, dy), cr);

    WindowGeometry g = QueryWindowGeometry(hwnd, true);
    Region visible = g.visible;
    visible.Offset(-g.originX, -g.originY);
    Region copied(dst);
    copied.IntersectWith(visible);
    Region visibleSources = visible;
    // Shifted by the move, this marks the destinations whose source pixel was visible; covered
    // sources would copy another window's pixels.
    visibleSources.Offset(dx, dy);
    copied.IntersectWith(visibleSources);
    if (!copied.Empty()) {
        Region screenClip = copied;
        screenClip.Offset(g.originX, g.originY);
        EnsureDesktopScreen();
        MoveScreenPixels(ToRECT(Shifted(src, g.originX, g.originY)), dx, dy, screenClip);
    }

    // Areas still waiting for paint move along with their stale pixels; otherwise those would stay
    // on screen at the new place.
    Region movedUpdate = w->update;
    movedUpdate.IntersectWith(src);
    movedUpdate.Offset(dx, dy);
    movedUpdate.IntersectWith(cr);
    Region affected(src);
    affected.Add(dst);
    // The old region must go before the moved one is added, or the shifted part would be removed
    // again.
    w->update.Subtract(affected);
    w->update.Add(movedUpdate);
    // In the example above, with everything visible, affected is 0 to 100 and copied 10 to 100,
    // which leaves the strip 0 to 10 to paint.
    Region uncovered = affected;
    uncovered.Subtract(copied);
    if (!uncovered.Empty()) {
        w->update.Add(uncovered);
        w->erase = true;
    }
}
