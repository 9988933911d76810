// Kernel-private side of the read-progress hooks: the read path reports here.
#pragma once
#include "kv16/types.h"

namespace kv16::kernel {

// After a read on `f` that returned `bytes` (> 0).
void ReportRead(HFILE f, LONG bytes);

}  // namespace kv16::kernel
