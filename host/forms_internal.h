// Forms and control windows as the host makes them.
#pragma once
#include "host_state.h"

namespace kvhost::detail {

// Service 0: keeps and reads the class record, registers the window class.
bool RegisterControlClass(HINSTANCE instance, FARPTR classRecord);
void UnregisterControlClass();
// Service 48: a new window for the same record, at the same place.
void RecreateControlWindow(HCTL control);
void DestroyControl(Control& control);

}  // namespace kvhost::detail
