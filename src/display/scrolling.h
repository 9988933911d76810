// The view's two coordinates and the screen: scroll-bar mapping, the scroll
// update of each paint, and the reveal of a found selection.
#pragma once
#include "control/control_record.h"
#include "kv16/types.h"
#include "kv16/vbapi.h"

// Vertical thumb position for the top line, VScrollScale lines per unit.
int16_t VerticalThumbFor(const ControlRecord& record);
// Top line for a vertical thumb position (an unsigned 16-bit value).
LONG TopLineForThumb(const ControlRecord& record, WORD thumb);

// Sets the thumbs, fires TopIndexChange when the top line moved since the
// last update, moves the pixels already shown and fills what the move
// uncovered. The control's font must be selected in dc.
void SyncScroll(HWND hwnd, HCTL control, HDC dc, const RECT& textRect);

// Brings the end of the selection into horizontal view (HScrollPos), or
// back to the left margin when it lies within the first screen width.
void RevealSelectionStep(HCTL control, HDC dc, const RECT& textRect);

// Scroll-bar messages; the caller passes them on to the default afterwards.
void OnVScroll(HCTL control, HWND hwnd, WPARAM code, LONG lParam);
void OnHScroll(HCTL control, HWND hwnd, WPARAM code, LONG lParam);
