// Host strings: texts the host keeps in its own blocks behind 32-bit handles.
#pragma once
#include <string>
#include <string_view>

#include "kv16/types.h"
#include "kv16/vbapi.h"

namespace kvhost::detail {

HSZ NewString(std::string_view text);  // 0 when no block could be had
HSZ NewStringFromFar(FARPTR text);     // copies the NUL-terminated text
void FreeString(HSZ hsz);
FARPTR StringText(HSZ hsz);  // 0 for an unknown handle
FARPTR LockString(HSZ hsz);
void UnlockString(HSZ hsz);
bool IsString(HSZ hsz);
std::string StringValue(HSZ hsz);  // "" for 0 or an unknown handle
void FreeAllStrings();

// The NUL-terminated text at a far pointer ("" for null).
std::string TextAt(FARPTR text);

}  // namespace kvhost::detail
