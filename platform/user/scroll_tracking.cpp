// The mouse on a non-client scroll bar, as a state machine driven by the
// WM_NC* mouse messages and a repeat timer, so that it works alike with
// scripted and with real-time input.
#include <algorithm>

#include "user_state.h"

namespace kv16::user {
namespace {
// Turns a press on a scroll bar into scroll messages for its window. BeginScrollTracking finds the
// pressed part and fills the one tracking record; moves, timer ticks and the release then act only
// when their window matches that record. Arrow and page parts notify at once and repeat through a
// system timer, while a dragged thumb follows the pointer. Nothing here writes the bar's stored
// position, which is left to the receiver of the messages.
enum class Part { None, LineUp, LineDown, PageUp, PageDown, Thumb };

struct Tracking {
    HWND hwnd = 0;
    int bar = SB_VERT;
    Part part = Part::None;
    int grab = 0;  // pointer offset inside the thumb
    int16_t thumbPos = 0;
    POINT last{};
};
Tracking tracking;

constexpr UINT kFirstRepeatMs = 400, kRepeatMs = 50;

// Coordinate of a screen point along the bar, in window coordinates; false
// when the point is off the bar.
bool AxisOffset(const Window& w, int bar, POINT pt, int* along, bool requireOnBar) {
    IRect s = WindowScreenRect(w);
    FrameLayout f = ComputeLayout(w);
    IRect r = bar == SB_VERT ? f.vbar : f.hbar;
    const int x = pt.x - s.left, y = pt.y - s.top;
    *along = bar == SB_VERT ? y : x;
    return !requireOnBar || r.Contains(x, y);
}

Part PartAt(const Window& w, int bar, POINT pt) {
    int a = 0;
    if (!AxisOffset(w, bar, pt, &a, true)) return Part::None;
    ScrollBarParts p = ComputeScrollBarParts(w, bar, w.bars[bar].pos);
    if (a < p.trackStart) return Part::LineUp;
    if (a >= p.trackEnd) return Part::LineDown;
    // Without a thumb a press on the track does nothing, though the arrows still answer.
    if (!p.hasThumb) return Part::None;
    if (a < p.thumbStart) return Part::PageUp;
    if (a >= p.thumbStart + kScrollBarSize) return Part::PageDown;
    return Part::Thumb;
}

UINT CodeOf(Part part) {
    switch (part) {
    case Part::LineUp: return SB_LINEUP;
    case Part::LineDown: return SB_LINEDOWN;
    case Part::PageUp: return SB_PAGEUP;
    case Part::PageDown: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
    }
}

void Notify(HWND hwnd, int bar, UINT code, int16_t pos) {
    SendMessage(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, WPARAM(code), LPARAM(MAKELONG(WORD(pos), 0)));
}

// Inverse of the mapping in ComputeScrollBarParts, rounded to the nearest position. With a track
// of 17 to 83 the span is 49; offset 24 in a range of 0 to 100 gives (2400 + 24) / 49 = 49, which
// maps back to offset 24. Plain truncation would give 48 and offset 23.
int16_t ThumbPositionAt(const Window& w, int bar, POINT pt, int grab) {
    int a = 0;
    AxisOffset(w, bar, pt, &a, false);
    const ScrollBarState& s = w.bars[bar];
    ScrollBarParts p = ComputeScrollBarParts(w, bar, s.pos);
    const int span = p.trackEnd - p.trackStart - kScrollBarSize;
    if (span <= 0 || s.maxPos <= s.minPos) return s.minPos;
    // Taking off the grab offset keeps the thumb from jumping to the pointer when the drag starts.
    const int offset = std::clamp(a - grab - p.trackStart, 0, span);
    const int range = s.maxPos - s.minPos;
    return int16_t(s.minPos + (int64_t(offset) * range + span / 2) / span);
}
}  // namespace

void BeginScrollTracking(HWND hwnd, int hitCode, POINT pt) {
    Window* w = Find(hwnd);
    if (!w) return;
    const int bar = hitCode == HTVSCROLL ? SB_VERT : SB_HORZ;
    const Part part = PartAt(*w, bar, pt);
    if (part == Part::None) return;
    tracking = Tracking{hwnd, bar, part, 0, w->bars[bar].pos, pt};
    if (part == Part::Thumb) {
        ScrollBarParts p = ComputeScrollBarParts(*w, bar, w->bars[bar].pos);
        int a = 0;
        AxisOffset(*w, bar, pt, &a, false);
        tracking.grab = a - p.thumbStart;
        tracking.thumbPos = int16_t(std::clamp(w->bars[bar].pos, w->bars[bar].minPos, w->bars[bar].maxPos));
        // A thumb press starts no timer and sends nothing until the pointer moves.
        return;
    }
    SetTimerInternal(hwnd, kScrollTimerId, kFirstRepeatMs, true);
    Notify(hwnd, bar, CodeOf(part), 0);
}

void TrackScrollMove(HWND hwnd, POINT pt) {
    if (tracking.hwnd != hwnd) return;
    tracking.last = pt;
    if (tracking.part != Part::Thumb) return;
    Window* w = Find(hwnd);
    if (!w) return;
    tracking.thumbPos = ThumbPositionAt(*w, tracking.bar, pt, tracking.grab);
    // Copied because the window procedure run by Notify may clear the tracking record; w is not
    // used after that call either.
    const int bar = tracking.bar;
    Notify(hwnd, bar, SB_THUMBTRACK, tracking.thumbPos);
    DrawScrollBar(hwnd, bar);
}

void EndScrollTracking(HWND hwnd, POINT pt) {
    if (tracking.hwnd != hwnd) return;
    // A release at a point not yet seen counts as a move first, so the final position includes it.
    if (pt.x != tracking.last.x || pt.y != tracking.last.y) TrackScrollMove(hwnd, pt);
    const Tracking ended = tracking;
    // Cleared before the messages go out, so that redraws from here on show the stored position
    // instead of the dragged one.
    tracking = Tracking{};
    KillTimerInternal(hwnd, kScrollTimerId, true);
    if (ended.part == Part::Thumb) Notify(hwnd, ended.bar, SB_THUMBPOSITION, ended.thumbPos);
    Notify(hwnd, ended.bar, SB_ENDSCROLL, 0);
    DrawScrollBar(hwnd, ended.bar);
}

// Repeats while the pointer stays on the part that was pressed; a page
// part ends where the moving thumb reaches the pointer.
void ScrollTrackingTimer(HWND hwnd) {
    Window* w = Find(hwnd);
    if (tracking.hwnd != hwnd || tracking.part == Part::Thumb || !w) {
        KillTimerInternal(hwnd, kScrollTimerId, true);
        return;
    }
    // Setting the same timer again replaces it, which turns the long first delay into the short
    // repeat. It keeps running while the pointer is off the part, so repeating resumes on return.
    SetTimerInternal(hwnd, kScrollTimerId, kRepeatMs, true);
    if (PartAt(*w, tracking.bar, tracking.last) == tracking.part)
        Notify(hwnd, tracking.bar, CodeOf(tracking.part), 0);
}

// Writes pos only when it returns true; DrawScrollBar relies on this.
bool ScrollTrackingThumb(HWND hwnd, int bar, int16_t* pos) {
    if (tracking.hwnd != hwnd || tracking.bar != bar || tracking.part != Part::Thumb) return false;
    *pos = tracking.thumbPos;
    return true;
}

void CancelScrollTracking(HWND hwnd) {
    if (tracking.hwnd == hwnd) tracking = Tracking{};
}

void ResetScrollTracking() { tracking = Tracking{}; }

}  // namespace kv16::user
