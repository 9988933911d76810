// Geometry of windows: showing, enabling, moving, sizing, z-order,
// coordinate conversion and the window under a point.
#include <algorithm>

#include "user_state.h"

using namespace kv16;
using namespace kv16::user;

namespace {
// The parent's children list is the z-order, its back being the top. With siblings A, B, C,
// placing A after C first leaves B, C and then gives B, A, C. An insertAfter that is not a
// sibling, or is the window itself, is not found after the removal, and the window lands on top.
void PlaceInZOrder(Window& w, HWND insertAfter) {
    Window* p = Find(w.parent);
    if (!p) return;
    auto& sib = p->children;
    std::erase(sib, w.handle);
    if (insertAfter == HWND_TOP || !Find(insertAfter)) {
        sib.push_back(w.handle);
    } else if (insertAfter == HWND_BOTTOM) {
        sib.insert(sib.begin(), w.handle);
    } else {
        auto it = std::find(sib.begin(), sib.end(), insertAfter);
        sib.insert(it, w.handle);  // just below insertAfter
    }
}

// The caller must know that hwnd exists. The area and the shown state are read while the visible
// bit is still set; afterwards IsShown would be false and nothing behind the window would be
// repainted.
void HideWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    IRect area = WindowScreenRect(*w);
    const bool wasShown = IsShown(*w);
    w->style &= ~WS_VISIBLE;
    if (wasShown) InvalidateScreenArea(area, hwnd);
    if (GetFocus() && IsDescendant(GetFocus(), hwnd)) SetFocus(0);
    if (GetActiveWindow() == hwnd) ActivateAfterDestroy(hwnd);
}

// Descends from the topmost child down. A point on the window's frame gives the window itself, and
// a disabled child gives its parent: siblings lying under the disabled one are not tried.
HWND ChildFromPoint(HWND hwnd, int x, int y) {
    Window* w = Find(hwnd);
    if (!ClientScreenRect(*w).Contains(x, y)) return hwnd;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        Window* c = Find(*it);
        if (!c || !(c->style & WS_VISIBLE) || !WindowScreenRect(*c).Contains(x, y)) continue;
        if (c->style & WS_DISABLED) return hwnd;
        return ChildFromPoint(*it, x, y);
    }
    return hwnd;
}
}  // namespace

// Returns the window's own visible bit from before the call, regardless of hidden ancestors.
// WM_SHOWWINDOW goes out before the bit changes, and not at all when nothing would change.
BOOL ShowWindow(HWND hwnd, int cmd) {
    Window* w = Find(hwnd);
    if (!w) return FALSE16;
    const bool was = w->style & WS_VISIBLE;
    const bool show = cmd != SW_HIDE;
    if (show == was) return was ? TRUE16 : FALSE16;
    SendMessage(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
    w = Find(hwnd);
    if (!w) return was ? TRUE16 : FALSE16;
    if (show) {
        w->style |= WS_VISIBLE;
        InvalidateWhole(hwnd, true);
        if (IsTopLevel(*w) && !(w->style & WS_DISABLED)) SetActiveWindow(hwnd);
    } else {
        HideWindow(hwnd);
    }
    return was ? TRUE16 : FALSE16;
}

// The result tells whether the window was disabled before. WM_ENABLE is sent only on a real
// change, after the style bit is set and the focus has left the subtree.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = Find(hwnd);
    if (!w) return FALSE16;
    const bool wasDisabled = w->style & WS_DISABLED;
    if (wasDisabled == !enable) return wasDisabled ? TRUE16 : FALSE16;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        if (GetFocus() && IsDescendant(GetFocus(), hwnd)) SetFocus(0);
    }
    SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled ? TRUE16 : FALSE16;
}

// Z-order and rectangle are both stored before the first message, so the WM_MOVE and WM_SIZE
// handlers already see the new state.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int16_t x, int16_t y, int16_t cx, int16_t cy, UINT flags) {
    Window* w = Find(hwnd);
    if (!w || hwnd == DesktopWindow().handle) return FALSE16;
    const IRect old = w->rect;
    const IRect oldScreen = WindowScreenRect(*w);
    IRect r = old;
    if (!(flags & SWP_NOMOVE)) {
        r = {x, y, x + (old.right - old.left), y + (old.bottom - old.top)};
    }
    if (!(flags & SWP_NOSIZE)) {
        // Measured from the corner the move has just set, so the move must come first: {10, 10,
        // 110, 60} moved to (20, 30) with size 50 by 40 becomes {20, 30, 70, 70}.
        r.right = r.left + std::max<int16_t>(cx, 0);
        r.bottom = r.top + std::max<int16_t>(cy, 0);
    }
    const bool moved = r.left != old.left || r.top != old.top;
    const bool sized = (r.right - r.left) != (old.right - old.left) || (r.bottom - r.top) != (old.bottom - old.top);
    if (!(flags & SWP_NOZORDER)) PlaceInZOrder(*w, insertAfter);
    w->rect = r;
    if (IsShown(*w) && !(flags & SWP_NOREDRAW)) {
        // Both places need painting: the area uncovered at the old position, measured before the
        // rectangle changed, and the window at its new one.
        InvalidateScreenArea(oldScreen, hwnd);
        InvalidateWhole(hwnd, true);
    }
    if (moved) {
        IRect c = ComputeLayout(*w).client;
        SendMessage(hwnd, WM_MOVE, 0, LPARAM(MAKELONG(WORD(r.left + c.left), WORD(r.top + c.top))));
    }
    // The WM_MOVE handler may have destroyed the window, hence the new lookup before its layout is
    // used.
    if (sized && (w = Find(hwnd))) {
        IRect c = ComputeLayout(*w).client;
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, LPARAM(MAKELONG(WORD(c.right - c.left), WORD(c.bottom - c.top))));
    }
    w = Find(hwnd);
    if (w && IsTopLevel(*w) && IsShown(*w) && !(flags & SWP_NOACTIVATE)) SetActiveWindow(hwnd);
    return TRUE16;
}

// The 0 for insertAfter has no effect because SWP_NOZORDER skips the reordering.
void MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint) {
    SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// The result starts at (0, 0), so right and bottom are the client width and height; an unknown
// window gives an empty rectangle.
void GetClientRect(HWND hwnd, RECT* rect) {
    if (!rect) return;
    *rect = {0, 0, 0, 0};
    Window* w = Find(hwnd);
    if (!w) return;
    IRect c = ComputeLayout(*w).client;
    *rect = ToRECT({0, 0, c.right - c.left, c.bottom - c.top});
}

void GetWindowRect(HWND hwnd, RECT* rect) {
    if (!rect) return;
    Window* w = Find(hwnd);
    *rect = w ? ToRECT(WindowScreenRect(*w)) : RECT{0, 0, 0, 0};
}

void ClientToScreen(HWND hwnd, POINT* pt) {
    Window* w = Find(hwnd);
    if (!w || !pt) return;
    IRect c = ClientScreenRect(*w);
    pt->x = int16_t(pt->x + c.left);
    pt->y = int16_t(pt->y + c.top);
}

void ScreenToClient(HWND hwnd, POINT* pt) {
    Window* w = Find(hwnd);
    if (!w || !pt) return;
    IRect c = ClientScreenRect(*w);
    pt->x = int16_t(pt->x - c.left);
    pt->y = int16_t(pt->y - c.top);
}

// A disabled top-level window gives 0, unlike a disabled child, which gives its parent. A point
// over no visible top-level window gives the desktop.
HWND WindowFromPoint(POINT pt) {
    Window& d = DesktopWindow();
    for (auto it = d.children.rbegin(); it != d.children.rend(); ++it) {
        Window* t = Find(*it);
        if (!t || !(t->style & WS_VISIBLE) || !WindowScreenRect(*t).Contains(pt.x, pt.y)) continue;
        if (t->style & WS_DISABLED) return 0;
        return ChildFromPoint(*it, pt.x, pt.y);
    }
    return d.handle;
}
