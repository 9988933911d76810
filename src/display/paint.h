// Painting of the control: the text area's geometry and the two paint paths.
#pragma once
#include "control/control_record.h"
#include "kv16/types.h"
#include "kv16/vbapi.h"

// Line height (character height plus external leading) and column width
// (average character width) of the font selected in the device context.
struct LineMetrics {
    int16_t lineHeight;
    int16_t columnWidth;
    int16_t widestGlyph;  // bounds how far a run of bytes can reach
};
LineMetrics ReadLineMetrics(HDC dc);

// Border width plus bevel plus the fixed margin of 5 pixels.
int16_t TextInset(const ControlRecord& record);
// The client rectangle shrunk by the inset on every side.
RECT TextRectangle(HWND hwnd, const ControlRecord& record);
// Whole rows of the line height that fit in the rectangle.
int16_t RowsThatFit(const RECT& textRect, const LineMetrics& metrics);

// Full paint into dc: fills the interior, then frame, scroll sync and text.
void PaintControl(HWND hwnd, HCTL control, HDC dc);
// Brings the window in line with the record at once (view or selection
// changed): frame and text over the old pixels, then the window is valid.
void RepaintControl(HCTL control, HWND hwnd);
// Counts the paints that drew into a control window, so that a paint
// interrupted by an event can tell whether the screen changed meanwhile.
unsigned PaintsStarted();
// WM_PAINT: wParam non-zero is a device context supplied by the caller.
LONG OnPaint(HCTL control, HWND hwnd, WPARAM wParam);
