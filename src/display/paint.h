// Painting of the control.
#pragma once
#include "kv16/types.h"
#include "kv16/vbapi.h"

// Brings the window in line with the record at once (view or selection
// changed).
void RepaintControl(HCTL control, HWND hwnd);
