// How fast a drag past the control's edge may scroll. The control scrolls a
// line for every mouse move that it receives outside its window while it
// holds the capture, and keeps such moves coming through the queue; the
// viewer's loop spaces them out, so the speed is a human one that grows
// with the pointer's distance from the edge. The wait follows each move's
// MouseMove event, so it holds every loop that dispatches them (the Find
// dialog's too).
#pragma once
#include <cstdint>

#include "kv16/user.h"

// Milliseconds from one scroll step to the next with the pointer `distance`
// screen pixels beyond the edge (1 and up); never less than one frame.
uint32_t DragStepInterval(int distance, uint32_t frameMs);

// How far the pointer lies beyond the top or bottom edge of the client area
// of `window`, in screen pixels, while `window` holds the capture; else 0.
int DragDistanceBeyondEdge(HWND window);
