// Events into the program, and the host's default message handling.
#pragma once
#include "host_state.h"

namespace kvhost::detail {

// Deep enough for any sane program, shallow enough that a handler raising
// its own event again runs out of this count long before the stack ends.
constexpr int kMaxEventNesting = 200;

// Runs the program's handlers before it returns (not in design mode, and
// not when kMaxEventNesting events are running already).
void RaiseEvent(HCTL control, int eventIndex);
// The program's calls into a control fail with error 28 at that depth.
bool EventStackExhausted();
// The host's own handling: standard events from window messages, then the
// platform's default window procedure; property messages get the host's answer.
LONG DefaultProcedure(HCTL control, HWND hwnd, UINT msg, WPARAM wParam, LONG lParam);

}  // namespace kvhost::detail
