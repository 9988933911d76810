// Kernel-private side of fault injection: the allocation and read paths ask
// here whether this call is the one a test wants to fail.
#pragma once
#include "kv16/types.h"

namespace kv16::kernel {

// Counts one global allocation; true when it must fail.
bool AllocationMustFail();

struct ReadFault {
    bool fail = false;
    DWORD shortBy = 0;
    // Faults of the system reads inside the call: this many fail with
    // EINTR first (kInterruptedForEver: all of them), or every one returns
    // 0 as at the end while the file still has the bytes.
    unsigned interruptions = 0;
    bool endsEarly = false;
};
constexpr unsigned kInterruptedForEver = ~0u;
// Counts one read call on `f`, runs the test's read hook, and says what the
// read must do.
ReadFault NextReadFault(HFILE f);

}  // namespace kv16::kernel
