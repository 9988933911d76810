// Keyboard focus, mouse capture and the active top-level window.
#include <algorithm>

#include "user_state.h"

namespace kv16::user {
namespace {
HWND focus = 0, capture = 0, active = 0;

HWND TopLevelOf(HWND hwnd) {
    for (Window* w = Find(hwnd); w; w = Find(w->parent))
        if (IsTopLevel(*w)) return w->handle;
    return 0;
}

void BringToTop(Window& w) {
    Window* p = Find(w.parent);
    if (!p || p->children.empty() || p->children.back() == w.handle) return;
    std::erase(p->children, w.handle);
    p->children.push_back(w.handle);
    if (IsShown(w)) InvalidateWhole(w.handle, true);
}
}  // namespace

void ForgetFocusAndCapture(HWND hwnd) {
    if (focus == hwnd) focus = 0;
    if (capture == hwnd) capture = 0;
    if (active == hwnd) active = 0;
}

void ActivateAfterDestroy(HWND destroyed) {
    if (active == destroyed) active = 0;
    Window& d = DesktopWindow();
    for (auto it = d.children.rbegin(); it != d.children.rend(); ++it) {
        Window* w = Find(*it);
        if (w && *it != destroyed && !w->destroying && IsShown(*w) && !(w->style & WS_DISABLED)) {
            SetActiveWindow(*it);
            return;
        }
    }
}

void ResetFocusAndCapture() { focus = capture = active = 0; }

}  // namespace kv16::user

using namespace kv16::user;

HWND GetActiveWindow() { return active; }

HWND SetActiveWindow(HWND hwnd) {
    if (hwnd && !Find(hwnd)) return 0;
    hwnd = hwnd ? TopLevelOf(hwnd) : 0;
    const HWND old = active;
    if (Window* w = Find(hwnd)) BringToTop(*w);
    if (hwnd == old) return old;
    active = hwnd;
    if (Find(old)) {
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, LPARAM(hwnd));
        DrawNonClient(old);
    }
    if (Find(hwnd) && active == hwnd) {
        SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, LPARAM(old));
        if (Window* w = Find(hwnd); w && !w->nonClientDirty) DrawNonClient(hwnd);
    }
    return old;
}

HWND GetFocus() { return focus; }

HWND SetFocus(HWND hwnd) {
    if (hwnd && !Find(hwnd)) return 0;
    const HWND old = focus;
    if (old == hwnd) return old;
    if (hwnd) {
        HWND top = TopLevelOf(hwnd);
        if (top && top != active) SetActiveWindow(top);
    }
    focus = hwnd;
    if (Find(old)) SendMessage(old, WM_KILLFOCUS, hwnd, 0);
    if (Find(hwnd) && focus == hwnd) SendMessage(hwnd, WM_SETFOCUS, old, 0);
    return old;
}

HWND GetCapture() { return capture; }

HWND SetCapture(HWND hwnd) {
    const HWND old = capture;
    capture = Find(hwnd) ? hwnd : 0;
    return old;
}

void ReleaseCapture() { capture = 0; }
