// Ctrl+Insert: the selected bytes as clipboard text.
#pragma once
#include "kv16/types.h"
#include "kv16/vbapi.h"

// Puts the selection, in either direction and of any length, on the
// clipboard as CF_TEXT opened by hwnd. Without memory, or while another
// window has the clipboard open, nothing changes; when the file cannot be
// read (or there is no memory for the text) it also beeps.
void CopySelection(HCTL control, HWND hwnd);
