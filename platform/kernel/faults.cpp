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
} allocationFault;

struct ReadFaultPlan {
    unsigned nth = 0;  // 0: off
    bool fail = false;
    UINT shortBy = 0;
    unsigned seen = 0;
} readFault;

struct Hook {
    ReadHook fn = nullptr;
    void* user = nullptr;
    unsigned seen = 0;
} readHook;

// Positional reads of a load's worker threads count here too.
std::mutex readFaultLock;

}  // namespace

bool AllocationMustFail() {
    if (allocationFault.nth == 0) return false;
    ++allocationFault.seen;
    if (allocationFault.seen == allocationFault.nth) return true;
    return allocationFault.every && allocationFault.seen > allocationFault.nth;
}

ReadFault NextReadFault(HFILE f) {
    const std::lock_guard hold(readFaultLock);
    if (readHook.fn) readHook.fn(f, ++readHook.seen, readHook.user);
    if (readFault.nth == 0) return {};
    if (++readFault.seen != readFault.nth) return {};
    return {readFault.fail, readFault.shortBy};
}

}  // namespace kv16::kernel

using namespace kv16::kernel;

void FaultFailAllocation(unsigned nth, bool every) { allocationFault = {nth, every, 0}; }
void FaultFailRead(unsigned nth) {
    const std::lock_guard hold(readFaultLock);
    readFault = {nth, true, 0, 0};
}
void FaultShortRead(unsigned nth, UINT shortBy) {
    const std::lock_guard hold(readFaultLock);
    readFault = {nth, false, shortBy, 0};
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
