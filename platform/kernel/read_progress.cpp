#include "read_progress.h"

#include <atomic>
#include <thread>

#include "kv16/kernel.h"

namespace kv16::kernel {
namespace {

// Readers on other threads only load these; the installer stores them while
// no read runs, `user` and the thread before the hooks that use them.
std::atomic<ReadCountedHook> counted{nullptr};
std::atomic<ReadBetweenHook> between{nullptr};
std::atomic<void*> hookUser{nullptr};
std::atomic<std::thread::id> installer{};

void Pause() {
    const ReadBetweenHook fn = between.load(std::memory_order_acquire);
    if (fn && std::this_thread::get_id() == installer.load(std::memory_order_acquire))
        fn(hookUser.load(std::memory_order_acquire));
}

}  // namespace

void ReportRead(HFILE f, LONG bytes) {
    if (const ReadCountedHook fn = counted.load(std::memory_order_acquire))
        fn(f, bytes, hookUser.load(std::memory_order_acquire));
    Pause();
}

}  // namespace kv16::kernel

void SetReadProgressHooks(ReadCountedHook countedHook, ReadBetweenHook betweenHook, void* user) {
    using namespace kv16::kernel;
    counted.store(nullptr, std::memory_order_release);
    between.store(nullptr, std::memory_order_release);
    hookUser.store(user, std::memory_order_release);
    installer.store(std::this_thread::get_id(), std::memory_order_release);
    between.store(betweenHook, std::memory_order_release);
    counted.store(countedHook, std::memory_order_release);
}

void ReadProgressPause() { kv16::kernel::Pause(); }
