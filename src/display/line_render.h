// Drawing of the visible file lines with the selection.
#pragma once
#include "kv16/types.h"
#include "kv16/vbapi.h"

// Draws the rows from TopLineNumber in the text rectangle, shifted left by
// HScrollPos columns; stores VisibleLines. The control's font must be
// selected and the background colour and mode set.
void DrawFileLines(HWND hwnd, HCTL control, HDC dc, const RECT& textRect);

// The part of a row that is drawn: bytes first..last of the file, with the
// selection a..b (a <= b) split into ordinary, selected, ordinary.
struct RowSegments {
    LONG selectedFrom;  // first..selectedFrom ordinary
    LONG selectedTo;    // selectedFrom..selectedTo selected, the rest ordinary
};
// The selection clipped to the run first..last. This yields the five
// cases: wholly selected, selected in the middle, selected to the end,
// selected from the start, or not at all (selectedFrom == selectedTo).
RowSegments SplitBySelection(LONG first, LONG last, LONG selStart, LONG selLength);
