// Keyboard focus, mouse capture and the active top-level window.
#include <algorithm>

#include "user_state.h"

namespace kv16::user {
namespace {
// Holds the three handles that say which window has the keyboard, the mouse and the activation,
// each 0 when no window does. SetFocus first activates the top-level window around its target
// through SetActiveWindow, which raises that window and exchanges WM_ACTIVATE messages.
// SendMessage runs application handlers on the spot, and they may destroy windows or move these
// handles, so both are checked again before the next message goes out.
HWND focus = 0, capture = 0, active = 0;

HWND TopLevelOf(HWND hwnd) {
    for (Window* w = Find(hwnd); w; w = Find(w->parent))
        if (IsTopLevel(*w)) return w->handle;
    return 0;
}

// The window goes to the top of its siblings, and the windows it owns (a
// modeless dialog over its form) stay above it, in their order.
void BringToTop(Window& w) {
    Window* p = Find(w.parent);
    if (!p || p->children.empty()) return;
    std::vector<HWND> raised{w.handle};
    for (HWND h : p->children)
        if (const Window* o = Find(h); o && h != w.handle && o->owner == w.handle) raised.push_back(h);
    // Already on top in the right order: with children A, B, C and C owned by B, raising B gives
    // B, C, which equals the tail, so nothing is repainted.
    if (std::equal(raised.rbegin(), raised.rend(), p->children.rbegin())) return;
    for (HWND h : raised) std::erase(p->children, h);
    p->children.insert(p->children.end(), raised.begin(), raised.end());
    for (HWND h : raised)
        if (const Window* r = Find(h); r && IsShown(*r)) InvalidateWhole(h, true);
}
}  // namespace

void ForgetFocusAndCapture(HWND hwnd) {
    if (focus == hwnd) focus = 0;
    if (capture == hwnd) capture = 0;
    if (active == hwnd) active = 0;
}

void ActivateAfterDestroy(HWND destroyed) {
    // Cleared first, so SetActiveWindow sees no old window and sends the destroyed one no
    // WM_ACTIVATE.
    if (active == destroyed) active = 0;
    Window& d = DesktopWindow();
    // The last child is the topmost, so the search runs from the back.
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
    // Set before any message or drawing, because handlers and DrawCaption read it through
    // GetActiveWindow.
    active = hwnd;
    if (Find(old)) {
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, LPARAM(hwnd));
        DrawNonClient(old);
    }
    if (Find(hwnd) && active == hwnd) {
        SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, LPARAM(old));
        // A raise has marked the frame dirty, and the paint cycle will draw it then.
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
