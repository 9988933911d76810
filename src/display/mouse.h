// Mouse selection of whole lines: press selects the line under the
// pointer, dragging extends it from that anchor, holding the pointer above
// or below the window scrolls through the queue.
#pragma once
#include "kv16/types.h"
#include "kv16/vbapi.h"

// Posted by the control to itself with the wParam and lParam of the mouse
// move that asked for more scrolling.
constexpr UINT AutoScrollMessage = 0x0400 + 42;

// The button and move handlers run before the default processing, which
// the caller then runs.
void OnLeftButtonDown(HCTL control, HWND hwnd, LONG lParam);
void OnMouseMove(HCTL control, HWND hwnd, WPARAM wParam, LONG lParam);
void OnLeftButtonUp(HCTL control, HWND hwnd);
// Re-posts the move unless a real one is already waiting; the message's
// result is 0 and it goes no further.
LONG OnAutoScroll(HWND hwnd, WPARAM wParam, LONG lParam);
