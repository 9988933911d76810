// Set property: the control stores or refuses the value and starts the
// work the change means. Every host call below may move the record or run
// the program's code, so the record is located again after each.
#include <cstdint>

#include "control/class_tables.h"
#include "control/host_services.h"
#include "control/library_state.h"
#include "control/message_handlers.h"
#include "display/paint.h"
#include "filestore/filestore.h"
#include "kv16/kernel.h"
#include "kv16/user.h"
#include "search/find_dialog.h"
#include "search/run_search.h"

namespace {

constexpr LONG kRefused = ERR_INVALID_PROPERTY_VALUE;

// Leaves the background unerased, unlike a frame repaint, and does nothing while there is no
// window.
void InvalidateText(HWND hwnd) {
    if (hwnd != 0) InvalidateRect(hwnd, nullptr, FALSE16);
}

// The 64-bit parameters let callers pass a negated or subtracted bound without overflow; both ends
// belong to the range.
bool InRange(int64_t value, int64_t low, int64_t high) { return low <= value && value <= high; }

// The host's BackColor, borrowed by a colour popup of one of our colours.
// The borrow ends with the set it was made for, so that a later BackColor
// from code stays BackColor.
bool SetBackColor(HCTL control, HWND hwnd, LONG value) {
    const WORD target = ColorPopupProperty;
    if (target == 0) return false;
    // Cleared before the host call, so that a BackColor set arriving during it finds no borrow and
    // is not redirected a second time.
    ColorPopupProperty = 0;
    // Without a window the colour is dropped, yet the set still counts as answered and BackColor
    // keeps its value.
    if (IsWindow(hwnd)) SetPropertyThroughHost(control, target, value);
    return true;
}

// Hides a pending popup target during the call. Otherwise SetBackColor would take this set for the
// popup's own and send the value to the target property instead of BackColor.
void MirrorIntoBackColor(HCTL control, LONG value) {
    const WORD saved = ColorPopupProperty;
    ColorPopupProperty = 0;
    SetPropertyThroughHost(control, PROP_BackColor, value);
    ColorPopupProperty = saved;
}

// The colour is in the record before the host is called, so code that runs during the mirroring
// already reads the new value.
LONG SetFillColor(HCTL control, HWND hwnd, LONG value) {
    Locate(control)->FillColor = DWORD(value);
    MirrorIntoBackColor(control, value);
    if (IsWindow(hwnd)) InvalidateText(hwnd);
    return 0;
}

// Closes the old file, replaces the name, then loads the new file. An empty or null name stops
// after the second step, which leaves the control with no file.
LONG SetFileName(HCTL control, HWND hwnd, LONG value) {
    CloseFile(control);
    const HSZ previous = Locate(control)->FileName;
    if (previous != 0) {
        // Detached before it is freed, so that the record never holds a freed string while the
        // host runs.
        Locate(control)->FileName = 0;
        FreeHostString(previous);
    }
    const char* text = static_cast<const char*>(FarToNative(FARPTR(value)));
    const bool empty = !text || *text == '\0';
    const HSZ name = NewHostString(control, FARPTR(value));
    Locate(control)->FileName = name;
    // Invalidated before loading, so the window is redrawn even when the name is empty or the load
    // fails.
    InvalidateText(hwnd);
    if (empty) return 0;
    const LONG result = LoadFile(control);
    // A handler that painted while the file was open but not yet indexed
    // validated the window; the new file still has to be shown.
    if (result == 0 && Locate(control)->FileHandle != HFILE_ERROR && IsWindow(hwnd)) InvalidateText(hwnd);
    return result;
}

// An unchanged value returns early, which spares the window a needless rebuild. Before the window
// is created the value is only stored.
LONG SetScrollBars(HCTL control, LONG value) {
    ControlRecord* record = Locate(control);
    const WORD bars = LOWORD(DWORD(value));
    if (bars == record->ScrollBars) return 0;
    record->ScrollBars = bars;
    if (record->Created) {
        // Raised only while RecreateWindow runs. The new value is already in the record by then,
        // so the rebuilt window can read it.
        Recreating = 1;
        RecreateWindow(control);
        Recreating = 0;
    }
    return 0;
}

// The offset just past the last byte is accepted too. SelLength stays as it was.
LONG SetSelStart(HCTL control, HWND hwnd, LONG value) {
    ControlRecord* record = Locate(control);
    if (!InRange(value, 0, record->TotalBytes)) return kRefused;
    record->SelStart = value;
    RepaintControl(control, hwnd);
    return 0;
}

// A negative length selects backwards from SelStart, and neither end may leave the file. With
// SelStart 100 in a file of 250 bytes, lengths from -100 to 150 are accepted.
LONG SetSelLength(HCTL control, HWND hwnd, LONG value) {
    ControlRecord* record = Locate(control);
    const int64_t start = record->SelStart;
    if (!InRange(value, -start, int64_t(record->TotalBytes) - start)) return kRefused;
    record->SelLength = value;
    RepaintControl(control, hwnd);
    return 0;
}

// The same line again costs no repaint, and before the window exists the value is only stored.
LONG SetTopLineNumber(HCTL control, HWND hwnd, LONG value) {
    ControlRecord* record = Locate(control);
    if (!InRange(value, 0, record->TotalLines)) return kRefused;
    if (value == record->TopLineNumber) return 0;
    record->TopLineNumber = value;
    if (record->Created && IsWindow(hwnd)) RepaintControl(control, hwnd);
    return 0;
}

void UpdateVerticalRange(HCTL control) {
    const WORD bars = Locate(control)->ScrollBars;
    if (bars == 2 || bars == 3) SetVerticalScrollRange(control);
}

// 0 lifts the limit. Any other value must lie between the current top line and the last line of
// the file, so a limit cannot cut off the line being shown at the top.
LONG SetMaxLine(HCTL control, HWND hwnd, LONG value) {
    ControlRecord* record = Locate(control);
    if (value != 0 && !InRange(value, record->TopLineNumber, record->TotalLines)) return kRefused;
    if (value != record->MaxLine) {
        record->MaxLine = value;
        // LastLine is the limit in force: MaxLine, or TotalLines when MaxLine is 0.
        record->LastLine = value != 0 ? value : record->TotalLines;
        // A nonzero limit was already checked against the top line, so only lifting the limit can
        // bring this clamp into play.
        if (record->TopLineNumber > record->LastLine) record->TopLineNumber = record->LastLine;
        InvalidateText(hwnd);
    }
    UpdateVerticalRange(control);
    return 0;
}

LONG SetMinLine(HCTL control, HWND hwnd, LONG value) {
    ControlRecord* record = Locate(control);
    if (!InRange(value, 0, record->TotalLines)) return kRefused;
    if (value != record->MinLine) {
        record->MinLine = value != 0 ? value : 1;
        if (record->TopLineNumber < record->MinLine) record->TopLineNumber = record->MinLine;
        InvalidateText(hwnd);
    }
    UpdateVerticalRange(control);
    return 0;
}

// Collapses the selection to the offset and brings its line to the top, but no higher than
// MinLine. Reading the property back gives the start of the top line, which need not be the offset
// set here.
LONG SetTopByteOffset(HCTL control, HWND hwnd, LONG value) {
    ControlRecord* record = Locate(control);
    record->SelStart = value;
    record->SelLength = 0;
    const LONG line = LineFromOffset(control, value);
    record = Locate(control);
    record->TopLineNumber = line < record->MinLine ? record->MinLine : line;
    // Filled from the new top line ahead of the repaint, which draws from that buffer.
    FillReadBuffer(control, record->TopLineNumber);
    InvalidateText(hwnd);
    return 0;
}

}  // namespace

bool OnSetProperty(HCTL control, HWND hwnd, WPARAM index, LONG value, LONG* result) {
    switch (index) {
    case PROP_BackColor:
        *result = 0;
        // With no popup borrowing BackColor this is false, and the host handles the property
        // itself.
        return SetBackColor(control, hwnd, value);
    case PROP_BevelStyle:
        Locate(control)->BevelStyle = LOWORD(DWORD(value));
        if (IsWindow(hwnd)) InvalidateText(hwnd);
        *result = 0;
        return true;
    case PROP_FillColor: *result = SetFillColor(control, hwnd, value); return true;
    case PROP_FileName: *result = SetFileName(control, hwnd, value); return true;
    // Setting the property starts the search; the value is not passed on.
    case PROP_FindString: *result = RunSearch(control); return true;
    case PROP_ScrollBars: *result = SetScrollBars(control, value); return true;
    case PROP_SelStart: *result = SetSelStart(control, hwnd, value); return true;
    case PROP_SelLength: *result = SetSelLength(control, hwnd, value); return true;
    // Answered as a success without changing anything.
    case PROP_SelText: *result = 0; return true;
    case PROP_TopLineNumber: *result = SetTopLineNumber(control, hwnd, value); return true;
    case PROP_MaxLine: *result = SetMaxLine(control, hwnd, value); return true;
    case PROP_TopByteOffset: *result = SetTopByteOffset(control, hwnd, value); return true;
    case PROP_MinLine: *result = SetMinLine(control, hwnd, value); return true;
    case PROP_SearchDialog: *result = ShowFindDialog(control, hwnd); return true;
    default:
        return false;
    }
}
