// The row under the pointer comes from the client height spread evenly over
// VisibleLines rows; the selection always covers whole lines.
#include "display/mouse.h"

#include <algorithm>

#include "control/library_state.h"
#include "display/paint.h"
#include "filestore/line_table.h"
#include "kv16/user.h"

static_assert(AutoScrollMessage == WM_USER + 42);

namespace {

// Bevel plus border, without the text margin.
int16_t MouseInset(const ControlRecord& record) {
    return int16_t(record.BevelSize + (record.BorderStyle != 0 ? 1 : 0));
}

int16_t PointerY(LONG lParam) { return int16_t(HIWORD(DWORD(lParam))); }

int16_t ClientHeight(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    return int16_t(client.bottom - client.top);
}

// Row under y, 0 above the first. A client too low for its rows would give
// a row height of 0; it counts as 1 pixel.
int16_t RowAt(HWND hwnd, const ControlRecord& record, int16_t y) {
    const int16_t inset = MouseInset(record);
    const int16_t rowHeight = int16_t(std::max((ClientHeight(hwnd) - 2 * inset) / record.VisibleLines, 1));
    return int16_t(std::max((y - inset) / rowHeight, 0));
}

// Offset of the first byte of `line`: line 0 (a top line of 0 is allowed)
// starts at 0, and lines beyond the file start at its end, so the selection
// never reads outside the table.
LONG LineStart(const ControlRecord& record, LONG line) {
    if (line < 1) return 0;
    if (line > record.TotalLines) return record.TotalBytes;
    const LONG* entry = LineTableEntry(record, line);
    return entry ? *entry : record.TotalBytes;
}

bool CanSelect(const ControlRecord& record) {
    return record.VisibleLines >= 1 && record.FileHandle != HFILE_ERROR && LineTableEntries(record) != nullptr;
}

bool MessageWaiting(UINT message) {
    MSG msg;
    return PeekMessage(&msg, 0, message, message, PM_NOREMOVE) != 0;
}

// At most one line of auto-scroll while the pointer is above or below the
// window; the posted message keeps the scroll going through the queue.
void AutoScrollStep(HCTL control, HWND hwnd, int16_t y, WPARAM wParam, LONG lParam) {
    ControlRecord* record = Locate(control);
    if (y < 0 && record->TopLineNumber > record->MinLine) {
        record->TopLineNumber -= 1;
        PostMessage(hwnd, AutoScrollMessage, wParam, lParam);
    } else if (y > ClientHeight(hwnd) && int64_t(record->TopLineNumber) + record->VisibleLines < record->LastLine) {
        record->TopLineNumber += 1;
        PostMessage(hwnd, AutoScrollMessage, wParam, lParam);
    }
}

// Selection from the anchor to the line under the pointer; false when that
// line is the one the last update already showed.
bool ExtendSelection(ControlRecord& record, LONG pointerLine) {
    if (pointerLine == record.DragLine) return false;
    if (pointerLine >= record.DragAnchorLine) {
        record.LineNumber = record.DragAnchorLine;
        record.SelStart = LineStart(record, record.DragAnchorLine);
        record.DragLine = std::min(pointerLine, record.LastLine);
        record.SelLength = LineStart(record, record.DragLine + 1) - record.SelStart;
    } else {
        // Up to the start of the anchor line, which drops out of the selection.
        record.LineNumber = pointerLine;
        record.SelStart = LineStart(record, pointerLine);
        record.SelLength = LineStart(record, record.DragAnchorLine) - record.SelStart;
        record.DragLine = pointerLine;
    }
    return true;
}

}  // namespace

void OnLeftButtonDown(HCTL control, HWND hwnd, LONG lParam) {
    SetFocus(hwnd);
    // The other control's LostFocus handler may have destroyed this one.
    if (!IsWindow(hwnd)) return;
    if (Locate(control)->SelLength != 0) {
        Locate(control)->SelLength = 0;
        InvalidateRect(hwnd, nullptr, FALSE16);
        RepaintControl(control, hwnd);
    }
    if (!CanSelect(*Locate(control)) || GetCapture() != 0) return;
    SetCapture(hwnd);

    ControlRecord* record = Locate(control);
    const LONG line =
        LONG(std::min<int64_t>(int64_t(record->TopLineNumber) + RowAt(hwnd, *record, PointerY(lParam)), record->LastLine));
    record->LineNumber = line;
    record->SelStart = LineStart(*record, line);
    record->SelLength = LineStart(*record, line + 1) - record->SelStart;
    record->DragAnchorLine = line;
    record->DragLine = line;
    RepaintControl(control, hwnd);
}

void OnMouseMove(HCTL control, HWND hwnd, WPARAM wParam, LONG lParam) {
    if (GetCapture() != hwnd || !CanSelect(*Locate(control))) return;
    if (MessageWaiting(WM_LBUTTONUP)) return;  // the release ends the drag

    const int16_t y = PointerY(lParam);
    ControlRecord* record = Locate(control);
    // The row just below the last whole row still counts.
    const int16_t row = y < 0 ? int16_t(0) : std::min(RowAt(hwnd, *record, y), record->VisibleLines);
    AutoScrollStep(control, hwnd, y, wParam, lParam);

    record = Locate(control);
    if (!ExtendSelection(*record, LONG(std::min<int64_t>(int64_t(record->TopLineNumber) + row, INT32_MAX)))) return;
    RepaintControl(control, hwnd);
}

void OnLeftButtonUp(HCTL control, HWND hwnd) {
    if (GetCapture() != hwnd) return;
    ControlRecord* record = Locate(control);
    record->DragLine = 0;
    record->DragAnchorLine = 0;
    ReleaseCapture();
}

LONG OnAutoScroll(HWND hwnd, WPARAM wParam, LONG lParam) {
    if (!MessageWaiting(WM_MOUSEMOVE)) PostMessage(hwnd, WM_MOUSEMOVE, wParam, lParam);
    return 0;
}
