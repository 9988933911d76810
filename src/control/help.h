// Design-time help: the control's own properties, events and the control
// itself go to the maker's help function; the rest is the host's.
#pragma once
#include "kv16/types.h"
#include "kv16/vbapi.h"

// The help request word: the kind in the low byte, an index in the high byte.
constexpr BYTE HELP_PROPERTY = 1, HELP_EVENT = 2, HELP_CONTROL = 3;

// Help request message: true when the help function was called (*result 0);
// false leaves the request to the host.
bool OnHelpRequest(HCTL control, WPARAM request, LONG classKey, LONG* result);
// Right double-click: true when the control answered on its own (*result 0,
// run time); false passes the message on, after asking for help at design time.
bool OnRightDoubleClick(HCTL control, HWND hwnd, LONG* result);
