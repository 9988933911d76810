// Not built yet: the dialog never opens, so no notification is handled
// and both messages take the ordinary path.
#include "search/find_dialog.h"

void OnFindHelpMessage(HCTL, HWND, WPARAM, LPARAM) {}

bool OnFindReplaceMessage(HCTL, HWND, WPARAM, LPARAM, LONG*) { return false; }
