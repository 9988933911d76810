// Events into the program, and the host's default message handling.
#pragma once
#include "host_state.h"

namespace kvhost::detail {

// Runs the program's handlers before it returns (not in design mode).
void RaiseEvent(HCTL control, int eventIndex);
// The host's own handling: standard events from window messages, then the
// platform's default window procedure; property messages get the host's answer.
LONG DefaultProcedure(HCTL control, HWND hwnd, UINT msg, WPARAM wParam, LONG lParam);

}  // namespace kvhost::detail
