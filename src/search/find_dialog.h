// The library's one Find dialog, shared by all controls.
#pragma once
#include "kv16/types.h"
#include "kv16/vbapi.h"

// Opens the dialog for the control (or refreshes the one already open) and
// returns 0 once it has closed; the programmer's code waits meanwhile.
LONG ShowFindDialog(HCTL control, HWND hwnd);
// The dialog's Help button (the registered help message): raises SearchHelp.
void OnFindHelpMessage(HCTL control, HWND hwnd, WPARAM wParam, LPARAM lParam);
// The registered find/replace notification; lParam is the far address of the
// FINDREPLACE record. True when handled, with the procedure's result in
// *result; false sends the message on to the ordinary dispatch.
bool OnFindReplaceMessage(HCTL control, HWND hwnd, WPARAM wParam, LPARAM lParam, LONG* result);
