/*
 * Decides which allocation or read call a test makes fail, by counting calls against an armed
 * plan. Arming replaces a plan whole, so its count restarts at zero and `nth` is counted from the
 * arming, not from program start. The read plan and the read hook share one lock, since worker
 * threads also count there.
 */
#include "faults.h"

#include <mutex>

#include "kv16/kernel.h"
#include "kv16/testing.h"

namespace kv16::kernel {
namespace {

struct AllocationFault {
    unsigned nth = 0;  // 0: off
    bool every = false;
    unsigned seen = 0;
    bool fired = false;
} allocationFault;

struct ReadFaultPlan {
    unsigned nth = 0;  // 0: off
    ReadFault fault;
    unsigned seen = 0;
    bool every = false, fired = false;
} readFault;

struct Hook {
    ReadHook fn = nullptr;
    void* user = nullptr;
    unsigned seen = 0;
} readHook;

// Positional reads of a load's worker threads count here too.
std::mutex readFaultLock;

// Whether call number `seen` is the armed one, or one after it when every
// later call fails too.
bool IsDue(unsigned seen, unsigned nth, bool every) { return seen == nth || (every && seen > nth); }

}  // namespace

// Calls count only while a fault is armed. With nth = 3, calls 1 and 2 pass and call 3 fails; call
// 4 passes again unless `every` is set.
bool AllocationMustFail() {
    if (allocationFault.nth == 0) return false;
    ++allocationFault.seen;
    const bool fail = IsDue(allocationFault.seen, allocationFault.nth, allocationFault.every);
    allocationFault.fired |= fail;
    return fail;
}

ReadFault NextReadFault(HFILE f) {
    const std::lock_guard hold(readFaultLock);
    // The hook runs with the lock held, so it must not call the functions here that take the same
    // non-recursive mutex, such as SetReadHook or FaultReset. It keeps its own count, which runs
    // even when no fault is armed.
    if (readHook.fn) readHook.fn(f, ++readHook.seen, readHook.user);
    if (readFault.nth == 0) return {};
    ++readFault.seen;
    if (!IsDue(readFault.seen, readFault.nth, readFault.every)) return {};
    readFault.fired = true;
    return readFault.fault;
}

}  // namespace kv16::kernel

using namespace kv16::kernel;

void FaultFailAllocation(unsigned nth, bool every) { allocationFault = {nth, every, 0, false}; }
void FaultFailRead(unsigned nth, bool every) {
    const std::lock_guard hold(readFaultLock);
    readFault = {nth, {.fail = true}, 0, every, false};
}
// Each half stays true until its own plan is armed again or FaultReset runs.
bool FaultFired() {
    const std::lock_guard hold(readFaultLock);
    return allocationFault.fired || readFault.fired;
}
void FaultShortRead(unsigned nth, UINT shortBy) {
    const std::lock_guard hold(readFaultLock);
    readFault = {nth, {.shortBy = shortBy}, 0, false, false};
}
void FaultInterruptRead(unsigned nth, unsigned times, bool every) {
    const std::lock_guard hold(readFaultLock);
    readFault = {nth, {.interruptions = times == 0 ? kInterruptedForEver : times}, 0, every, false};
}
void FaultEndReadEarly(unsigned nth, bool every) {
    const std::lock_guard hold(readFaultLock);
    readFault = {nth, {.endsEarly = true}, 0, every, false};
}
void SetReadHook(ReadHook hook, void* user) {
    const std::lock_guard hold(readFaultLock);
    readHook = {hook, user, 0};
}
void FaultReset() {
    allocationFault = {};
    const std::lock_guard hold(readFaultLock);
    readFault = {};
    readHook = {};
}
