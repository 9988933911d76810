// The selected bytes read from the file for SelText and the clipboard.
#pragma once
#include "clipboard/selection_range.h"
#include "kv16/types.h"

// Reads the range into `into` (range.length bytes, zero-filled beforehand).
// False when the file cannot be positioned or the read fails: the caller
// must not pass the zeros off as the text. A file that has become shorter
// since the load gives the bytes it still holds, the rest staying zero.
bool ReadSelection(HFILE file, SelectionRange range, void* into);
