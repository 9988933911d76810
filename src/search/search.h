// The forward search started by setting FindString or by Find Next.
#pragma once
#include "kv16/types.h"
#include "kv16/vbapi.h"

// 0, or the error number of the property change (7 without a buffer).
LONG RunSearch(HCTL control);
