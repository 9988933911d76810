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
// Form::CreateControl that also tells which of `saved` failed first
// (saved.size() when none did).
Control* CreateControlOn(Form& form, const std::string& name, int x, int y, int w, int h,
                         const std::vector<std::pair<std::string, Value>>& saved, PropError* err,
                         size_t* failedSaved);

}  // namespace kvhost::detail
