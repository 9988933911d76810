// The library's one Find dialog, shared by all controls.
#pragma once
#include "kv16/types.h"
#include "kv16/vbapi.h"

// The dialog's Help button (the registered help message): raises SearchHelp.
void OnFindHelpMessage(HCTL control, HWND hwnd, WPARAM wParam, LPARAM lParam);
// The registered find/replace notification. True when handled, with the
// procedure's result in *result; false sends the message on to the
// ordinary dispatch.
bool OnFindReplaceMessage(HCTL control, HWND hwnd, WPARAM wParam, LPARAM lParam, LONG* result);
// Opens the dialog for the control and returns when it has closed.
LONG ShowFindDialog(HCTL control, HWND hwnd);
