// The one entry point of the host's numbered services.
#pragma once
#include "kv16/types.h"

namespace kvhost::detail {

// Writes the entry's far pointer at offset 0x20 of the task stack segment.
bool InstallServiceEntry();
void RemoveServiceEntry();

}  // namespace kvhost::detail
