// Keyboard navigation: the cursor and paging keys move the view, Ctrl+Insert
// copies the selection.
#pragma once
#include "kv16/types.h"
#include "kv16/vbapi.h"

// WM_KEYDOWN before the default processing (which the caller then runs).
// Keys never touch the selection; before the first run-time paint they do
// nothing at all.
void OnKeyDown(HCTL control, HWND hwnd, WPARAM key);
