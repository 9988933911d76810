// A window moved by dragging its caption: a state machine driven by the
// WM_NC* mouse messages, like scroll-bar tracking, so that scripted and
// real-time input move it alike. The window follows the pointer; the
// pointer counts only while on the screen, so the caption stays reachable.
#include <algorithm>

#include "user_state.h"

namespace kv16::user {
namespace {

struct CaptionDrag {
    HWND hwnd = 0;
    POINT grab{};     // where the caption was pressed, screen
    IRect startRect;  // the window's rectangle then, in its parent's coordinates
};
CaptionDrag drag;

POINT OnScreen(POINT pt) {
    const IRect screen = DesktopWindow().rect;
    return POINT{int16_t(std::clamp<int>(pt.x, screen.left, std::max(screen.left, screen.right - 1))),
                 int16_t(std::clamp<int>(pt.y, screen.top, std::max(screen.top, screen.bottom - 1)))};
}

}  // namespace

// A maximised window keeps its place.
void BeginCaptionDrag(HWND hwnd, POINT pt) {
    Window* w = Find(hwnd);
    if (!w || (w->style & WS_MAXIMIZE)) return;
    drag = CaptionDrag{hwnd, OnScreen(pt), w->rect};
}

void TrackCaptionDrag(HWND hwnd, POINT pt) {
    const Window* w = drag.hwnd == hwnd ? Find(hwnd) : nullptr;
    if (!w) return;
    const POINT at = OnScreen(pt);
    const int x = drag.startRect.left + at.x - drag.grab.x, y = drag.startRect.top + at.y - drag.grab.y;
    if (x == w->rect.left && y == w->rect.top) return;
    SetWindowPos(hwnd, 0, int16_t(x), int16_t(y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void EndCaptionDrag(HWND hwnd, POINT pt) {
    if (drag.hwnd != hwnd) return;
    TrackCaptionDrag(hwnd, pt);
    drag = CaptionDrag{};
}

void CancelCaptionDrag(HWND hwnd) {
    if (drag.hwnd == hwnd) drag = CaptionDrag{};
}

void ResetCaptionDrag() { drag = CaptionDrag{}; }

}  // namespace kv16::user
