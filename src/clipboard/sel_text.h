// The selected bytes as a host string (the SelText value).
#pragma once
#include "kv16/types.h"
#include "kv16/vbapi.h"

// Makes the host string into *text: 0, 7 without memory, 57 when the file
// cannot be read, or the code that SetErrorText gives for a selection of
// 64 KB or more.
LONG GetSelText(HCTL control, HSZ* text);
