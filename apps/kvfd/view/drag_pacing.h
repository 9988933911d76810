// How fast a drag past the control's edge may scroll. The control scrolls a
// line for every mouse move that it receives outside its window while it
// holds the capture, and keeps such moves coming through the queue; the
// viewer's loop spaces them out, so the speed is a human one that grows
// with the pointer's distance from the edge.
#pragma once
#include <cstdint>

#include "kv16/user.h"

// Milliseconds from one scroll step to the next with the pointer `distance`
// screen pixels beyond the edge (1 and up); never less than one frame.
uint32_t DragStepInterval(int distance, uint32_t frameMs);

// How far `msg` lies beyond the top or bottom edge of the client area of the
// window that holds the capture; 0 when it is no such mouse move.
int DragDistanceBeyondEdge(const MSG& msg);
