// Non-client scroll bars: their state, geometry and drawing. Positions are
// stored as given (callers may set them beyond the range); the thumb is
// drawn clamped to the range.
#include <algorithm>

#include "kv16/gdi.h"
#include "user_state.h"

namespace kv16::user {
namespace {
// Keeps a bar's position and range, works out where its arrows, track and thumb lie, and paints
// it. The setters write the window's own ScrollBarState and redraw on request. DrawScrollBar lets
// a running thumb drag override the stored position, then takes its geometry from
// ComputeScrollBarParts. Mouse tracking uses the same geometry, so hit parts and drawn parts
// agree.
IRect BarRect(const Window& w, int bar) {
    FrameLayout f = ComputeLayout(w);
    return bar == SB_VERT ? f.vbar : f.hbar;
}

// The check on bar also keeps the index inside the two-element bars array.
ScrollBarState* StateOf(HWND hwnd, int bar) {
    Window* w = Find(hwnd);
    if (!w || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
    return &w->bars[bar];
}

// Spans a to b along the bar's axis and keeps the bar's full width across it; b is exclusive.
IRect Along(const IRect& r, bool vertical, int a, int b) {
    return vertical ? IRect{r.left, a, r.right, b} : IRect{a, r.top, b, r.bottom};
}

void DrawButton(HDC hdc, const IRect& b) {
    if (b.Empty()) return;
    FillSolid(hdc, b, GetSysColor(COLOR_WINDOWFRAME));
    IRect face{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
    FillSolid(hdc, face, GetSysColor(COLOR_BTNFACE));
    // The white edges stop one pixel short, leaving the corners they would share with the shadow
    // to the shadow.
    FillSolid(hdc, {face.left, face.top, face.right - 1, face.top + 1}, RGB(255, 255, 255));
    FillSolid(hdc, {face.left, face.top, face.left + 1, face.bottom - 1}, RGB(255, 255, 255));
    FillSolid(hdc, {face.left, face.bottom - 1, face.right, face.bottom}, GetSysColor(COLOR_BTNSHADOW));
    FillSolid(hdc, {face.right - 1, face.top, face.right, face.bottom}, GetSysColor(COLOR_BTNSHADOW));
}

enum class Arrow { Up, Down, Left, Right };

// A triangle of four rows, one to seven pixels wide.
void DrawArrow(HDC hdc, const IRect& b, Arrow dir) {
    if (b.Empty()) return;
    const COLORREF c = GetSysColor(COLOR_BTNTEXT);
    // For a button from 0 to 17 both centres are 8: the up arrow starts at row 6 with one pixel
    // and ends at row 9 with seven, columns 5 to 11.
    const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        switch (dir) {
        case Arrow::Up: FillSolid(hdc, {cx - i, cy - 2 + i, cx + i + 1, cy - 1 + i}, c); break;
        case Arrow::Down: FillSolid(hdc, {cx - i, cy + 1 - i, cx + i + 1, cy + 2 - i}, c); break;
        case Arrow::Left: FillSolid(hdc, {cx - 2 + i, cy - i, cx - 1 + i, cy + i + 1}, c); break;
        case Arrow::Right: FillSolid(hdc, {cx + 1 - i, cy - i, cx + 2 - i, cy + i + 1}, c); break;
        }
    }
}
}  // namespace

ScrollBarParts ComputeScrollBarParts(const Window& w, int bar, int16_t pos) {
    ScrollBarParts p;
    const IRect r = BarRect(w, bar);
    if (r.Empty()) return p;
    const bool vertical = bar == SB_VERT;
    p.start = vertical ? r.top : r.left;
    p.end = vertical ? r.bottom : r.right;
    // A short bar splits evenly between its arrows: a length of 20 gives two of 10 and no track. A
    // length of 100 gives 17 each and a track of 17 to 83.
    const int arrow = std::min(kScrollBarSize, (p.end - p.start) / 2);
    p.trackStart = p.start + arrow;
    p.trackEnd = p.end - arrow;
    const ScrollBarState& s = w.bars[bar];
    // Requiring a non-empty range also keeps the division below from dividing by zero.
    p.hasThumb = s.maxPos > s.minPos && p.trackEnd - p.trackStart >= kScrollBarSize;
    if (p.hasThumb) {
        const int clamped = std::clamp<int>(pos, s.minPos, s.maxPos);
        const int span = p.trackEnd - p.trackStart - kScrollBarSize;
        // On that 100-pixel bar with range 0 to 100, position 50 gives 17 + 50 * 49 / 100 = 41,
        // and position 100 gives 66, where the thumb ends exactly at the track's end.
        p.thumbStart = p.trackStart + int(int64_t(clamped - s.minPos) * span / (s.maxPos - s.minPos));
    }
    return p;
}

void DrawScrollBar(HWND hwnd, int bar) {
    Window* w = Find(hwnd);
    if (!w || !IsShown(*w)) return;
    const IRect r = BarRect(*w, bar);
    if (r.Empty()) return;
    int16_t pos = w->bars[bar].pos;
    // The result can be ignored: without a drag on this bar, pos keeps the stored value.
    ScrollTrackingThumb(hwnd, bar, &pos);
    const ScrollBarParts p = ComputeScrollBarParts(*w, bar, pos);
    const bool vertical = bar == SB_VERT;
    HDC hdc = CreateWindowDC(hwnd);
    FillSolid(hdc, Along(r, vertical, p.trackStart, p.trackEnd), GetSysColor(COLOR_SCROLLBAR));
    const IRect first = Along(r, vertical, p.start, p.trackStart);
    const IRect second = Along(r, vertical, p.trackEnd, p.end);
    DrawButton(hdc, first);
    DrawButton(hdc, second);
    DrawArrow(hdc, first, vertical ? Arrow::Up : Arrow::Left);
    DrawArrow(hdc, second, vertical ? Arrow::Down : Arrow::Right);
    // Drawn last, since it lies over the track filled above.
    if (p.hasThumb) DrawButton(hdc, Along(r, vertical, p.thumbStart, p.thumbStart + kScrollBarSize));
    kv16::DeleteDisplayDC(hdc);
}

}  // namespace kv16::user

using namespace kv16::user;

// Returns the previous position; 0 can also mean that there is no such window or bar.
int16_t SetScrollPos(HWND hwnd, int bar, int16_t pos, BOOL redraw) {
    ScrollBarState* s = StateOf(hwnd, bar);
    if (!s) return 0;
    const int16_t old = s->pos;
    s->pos = pos;
    if (redraw) DrawScrollBar(hwnd, bar);
    return old;
}

int16_t GetScrollPos(HWND hwnd, int bar) {
    ScrollBarState* s = StateOf(hwnd, bar);
    return s ? s->pos : 0;
}

// The stored position is left alone even if it now lies outside the range. A maximum not above the
// minimum is accepted and merely hides the thumb.
void SetScrollRange(HWND hwnd, int bar, int16_t minPos, int16_t maxPos, BOOL redraw) {
    ScrollBarState* s = StateOf(hwnd, bar);
    if (!s) return;
    s->minPos = minPos;
    s->maxPos = maxPos;
    if (redraw) DrawScrollBar(hwnd, bar);
}

// Either pointer may be null; a missing window or bar reads as 0 to 0.
void GetScrollRange(HWND hwnd, int bar, int16_t* minPos, int16_t* maxPos) {
    ScrollBarState* s = StateOf(hwnd, bar);
    if (minPos) *minPos = s ? s->minPos : 0;
    if (maxPos) *maxPos = s ? s->maxPos : 0;
}
