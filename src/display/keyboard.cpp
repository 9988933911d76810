// Each key changes TopLineNumber or HScrollPos within the scroll-bar
// limits, repaints at once and sets the thumb; a limit only beeps.
#include "display/keyboard.h"

#include <algorithm>

#include "clipboard/copy_selection.h"
#include "control/library_state.h"
#include "display/paint.h"
#include "display/scrolling.h"
#include "display/view_steps.h"
#include "kv16/user.h"

namespace {

constexpr INT16 kKeyColumns = 10;

// The record may have moved during the repaint (TopIndexChange runs the
// program's code), so the thumb reads it afresh.
void RepaintWithVerticalThumb(HCTL control, HWND hwnd) {
    RepaintControl(control, hwnd);
    SetScrollPos(hwnd, SB_VERT, VerticalThumbFor(*Locate(control)), TRUE16);
}

void RepaintWithHorizontalThumb(HCTL control, HWND hwnd) {
    RepaintControl(control, hwnd);
    SetScrollPos(hwnd, SB_HORZ, Locate(control)->HScrollPos, TRUE16);
}

void TakeStep(HCTL control, HWND hwnd, const ViewStep& step) {
    if (step.beep) LimitBeep();
    if (!step.move) return;
    Locate(control)->TopLineNumber = step.top;
    RepaintWithVerticalThumb(control, hwnd);
}

void Home(HCTL control, HWND hwnd) {
    ControlRecord* record = Locate(control);
    if (record->TopLineNumber == record->MinLine) return LimitBeep();
    record->TopLineNumber = record->MinLine;
    RepaintWithVerticalThumb(control, hwnd);
}

// The last full page: LastLine on the last whole row.
void End(HCTL control, HWND hwnd) {
    ControlRecord* record = Locate(control);
    LONG top = record->LastLine - record->VisibleLines + 1;
    if (top < record->MinLine) {
        LimitBeep();
        top = record->MinLine;
    }
    record->TopLineNumber = top;
    RepaintWithVerticalThumb(control, hwnd);
}

void ColumnsLeft(HCTL control, HWND hwnd) {
    ControlRecord* record = Locate(control);
    if (record->HScrollPos <= 0) LimitBeep();
    const int shifted = record->HScrollPos - kKeyColumns;
    record->HScrollPos = shifted < 1 ? INT16(0) : INT16(shifted);
    RepaintWithHorizontalThumb(control, hwnd);
}

// No limit beyond the longest line, but the 16-bit position must not wrap
// round to a negative shift.
void ColumnsRight(HCTL control, HWND hwnd) {
    ControlRecord* record = Locate(control);
    record->HScrollPos = INT16(std::min<int>(record->HScrollPos + kKeyColumns, INT16_MAX));
    RepaintWithHorizontalThumb(control, hwnd);
}

}  // namespace

void OnKeyDown(HCTL control, HWND hwnd, WPARAM key) {
    if (Locate(control)->VisibleLines < 1) return;
    switch (key) {
    case VK_UP: return TakeStep(control, hwnd, LineUpStep(*Locate(control)));
    case VK_DOWN: return TakeStep(control, hwnd, LineDownStep(*Locate(control)));
    case VK_PRIOR: return TakeStep(control, hwnd, PageUpStep(*Locate(control)));
    case VK_NEXT: return TakeStep(control, hwnd, PageDownStep(*Locate(control)));
    case VK_HOME: return Home(control, hwnd);
    case VK_END: return End(control, hwnd);
    case VK_LEFT: return ColumnsLeft(control, hwnd);
    case VK_RIGHT: return ColumnsRight(control, hwnd);
    case VK_INSERT:
        if (GetKeyState(VK_CONTROL) < 0) CopySelection(control, hwnd);
        return;
    default: return;
    }
}
