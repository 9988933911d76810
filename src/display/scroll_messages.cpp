// WM_VSCROLL and WM_HSCROLL: change the view, beep at its limits, repaint
// at once and put the thumb where the view is.
#include <algorithm>

#include "control/library_state.h"
#include "display/paint.h"
#include "display/scrolling.h"
#include "display/view_steps.h"
#include "kv16/user.h"

namespace {

constexpr INT16 kPageColumns = 10;
constexpr LONG kMostColumns = 32767;

// The record changes first because the repaint works out the scroll distance from the difference
// between TopLineNumber and ShownTopLine.
void ShowTopLine(HCTL control, HWND hwnd, LONG topLine) {
    Locate(control)->TopLineNumber = topLine;
    RepaintControl(control, hwnd);
}

// HScrollPos has no upper limit but its 16 bits.
void ShowColumn(HCTL control, HWND hwnd, LONG column) {
    Locate(control)->HScrollPos = INT16(std::clamp<LONG>(column, 0, kMostColumns));
    RepaintControl(control, hwnd);
}

void TakeStep(HCTL control, HWND hwnd, const ViewStep& step) {
    if (step.beep) LimitBeep();
    if (step.move) ShowTopLine(control, hwnd, step.top);
}

void VerticalAction(HCTL control, HWND hwnd, WPARAM code, WORD thumb) {
    const ControlRecord* record = Locate(control);
    switch (code) {
    case SB_LINEUP: return TakeStep(control, hwnd, LineUpStep(*record));
    case SB_LINEDOWN: return TakeStep(control, hwnd, LineDownStep(*record));
    case SB_PAGEUP: return TakeStep(control, hwnd, PageUpStep(*record));
    case SB_PAGEDOWN: return TakeStep(control, hwnd, PageDownStep(*record));
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        ShowTopLine(control, hwnd, TopLineForThumb(*record, thumb));
        break;
    default:
        break;
    }
}

void HorizontalAction(HCTL control, HWND hwnd, WPARAM code, WORD thumb) {
    // Held as LONG so that a step past 16 bits is clamped, not wrapped: 32767 + 10 gives 32777,
    // which ShowColumn cuts to 32767.
    const LONG column = Locate(control)->HScrollPos;
    switch (code) {
    case SB_LINELEFT:
        if (column - 1 < 0) LimitBeep();
        ShowColumn(control, hwnd, column - 1);
        break;
    case SB_LINERIGHT:
        ShowColumn(control, hwnd, column + 1);
        break;
    case SB_PAGELEFT:
        // Beeps only when already at column 0; from column 4 the page is cut short to 0 in
        // silence.
        if (column == 0) LimitBeep();
        ShowColumn(control, hwnd, column - kPageColumns);
        break;
    case SB_PAGERIGHT:
        ShowColumn(control, hwnd, column + kPageColumns);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The thumb is an unsigned 16-bit value, so one above 32767 ends at the clamp instead of
        // turning negative.
        ShowColumn(control, hwnd, thumb);
        break;
    default:
        break;
    }
}

}  // namespace

void OnVScroll(HCTL control, HWND hwnd, WPARAM code, LONG lParam) {
    if (Locate(control)->VisibleLines < 1) return;
    VerticalAction(control, hwnd, code, LOWORD(DWORD(lParam)));
    // The record is located again because the repaint can raise TopIndexChange, whose handler may
    // move the view. Setting the thumb even for codes that change nothing puts it back where the
    // view is.
    SetScrollPos(hwnd, SB_VERT, VerticalThumbFor(*Locate(control)), TRUE16);
}

void OnHScroll(HCTL control, HWND hwnd, WPARAM code, LONG lParam) {
    if (Locate(control)->VisibleLines < 1) return;
    HorizontalAction(control, hwnd, code, LOWORD(DWORD(lParam)));
    SetScrollPos(hwnd, SB_HORZ, Locate(control)->HScrollPos, TRUE16);
}
