// The forward search started by setting FindString or by Find Next.
#pragma once
#include "kv16/types.h"
#include "kv16/vbapi.h"

// 0, or the error number of the property change: 7 without a search buffer,
// 57 when a read of the file failed (the search then completes as a miss).
// Raises SearchRequest and, once a pattern was there, SearchComplete.
LONG RunSearch(HCTL control);
// Whether a file byte equals a pattern byte under the control's FindCase:
// 0 folds both to upper case, any other value compares them as they are.
bool CharMatches(HCTL control, BYTE fileByte, BYTE patternByte);
