// WM_VSCROLL and WM_HSCROLL: change the view, beep at its limits, repaint
// at once and put the thumb where the view is.
#include <algorithm>

#include "control/library_state.h"
#include "display/paint.h"
#include "display/scrolling.h"
#include "kv16/user.h"

namespace {

constexpr INT16 kPageColumns = 10;
constexpr LONG kMostColumns = 32767;

void Beep() { MessageBeep(UINT(-1)); }

void ShowTopLine(HCTL control, HWND hwnd, LONG topLine) {
    Locate(control)->TopLineNumber = topLine;
    RepaintControl(control, hwnd);
}

// HScrollPos has no upper limit but its 16 bits.
void ShowColumn(HCTL control, HWND hwnd, LONG column) {
    Locate(control)->HScrollPos = INT16(std::clamp<LONG>(column, 0, kMostColumns));
    RepaintControl(control, hwnd);
}

void VerticalAction(HCTL control, HWND hwnd, WPARAM code, WORD thumb) {
    const ControlRecord* record = Locate(control);
    const LONG top = record->TopLineNumber;
    switch (code) {
    case SB_LINEUP:
        if (top - 1 < record->MinLine)
            Beep();
        else
            ShowTopLine(control, hwnd, top - 1);
        break;
    case SB_LINEDOWN:
        if (top + 1 > record->LastLine)
            Beep();
        else
            ShowTopLine(control, hwnd, top + 1);
        break;
    case SB_PAGEUP:
        if (top == record->MinLine) Beep();
        ShowTopLine(control, hwnd, std::max(top - record->VisibleLines, record->MinLine));
        break;
    case SB_PAGEDOWN: {
        LONG next = top + record->VisibleLines;
        if (next > record->LastLine) {
            Beep();
            next = record->LastLine;
        }
        ShowTopLine(control, hwnd, next);
        break;
    }
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        ShowTopLine(control, hwnd, TopLineForThumb(*record, thumb));
        break;
    default:
        break;
    }
}

void HorizontalAction(HCTL control, HWND hwnd, WPARAM code, WORD thumb) {
    const LONG column = Locate(control)->HScrollPos;
    switch (code) {
    case SB_LINELEFT:
        if (column - 1 < 0) Beep();
        ShowColumn(control, hwnd, column - 1);
        break;
    case SB_LINERIGHT:
        ShowColumn(control, hwnd, column + 1);
        break;
    case SB_PAGELEFT:
        if (column == 0) Beep();
        ShowColumn(control, hwnd, column - kPageColumns);
        break;
    case SB_PAGERIGHT:
        ShowColumn(control, hwnd, column + kPageColumns);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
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
    SetScrollPos(hwnd, SB_VERT, VerticalThumbFor(*Locate(control)), TRUE16);
}

void OnHScroll(HCTL control, HWND hwnd, WPARAM code, LONG lParam) {
    if (Locate(control)->VisibleLines < 1) return;
    HorizontalAction(control, hwnd, code, LOWORD(DWORD(lParam)));
    SetScrollPos(hwnd, SB_HORZ, Locate(control)->HScrollPos, TRUE16);
}
