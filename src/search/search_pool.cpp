#include "search/search_pool.h"

#include <immintrin.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "filestore/worker_buffer.h"

namespace {

constexpr std::chrono::milliseconds kIdleTime{500};
// About a hundred microseconds: longer than a helper's read and compare of
// one buffer, after which it sees that the job is decided.
constexpr int kSpinsBeforeWaiting = 4096;

// The pool's threads sleep on one word: a single call wakes as many of
// them as a job wants, and neither waking nor leaving takes a lock.
void SleepWhile(std::atomic<uint32_t>& word, uint32_t seen, const timespec* timeout) {
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, timeout, nullptr, 0);
}

void WakeSleepers(std::atomic<uint32_t>& word, int count) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

class SearchPool {
public:
    ~SearchPool() {
        stopping_.store(true, std::memory_order_release);
        Signal(INT32_MAX);
        for (std::thread& thread : threads_) thread.join();
    }

    // Every helper's wake-up is a ticket, counted as a holder of the job
    // until taken or taken back; whoever hands one out holds the job, so the
    // count reaches zero only when no thread can still take it. The caller
    // wakes one sleeper, which wakes the others wanted at once before it
    // takes a ticket (a wake-up costs its sender several microseconds a
    // thread, and the caller's own run starts at once). When the caller's
    // run ends, the tickets still left are taken back, so it waits only
    // for helpers that are inside the job, not for those still waking.
    void Run(unsigned helpers, const SearchPoolJob& job, BYTE* callerBuffer, unsigned wokenAtOnce) {
        const std::lock_guard<std::mutex> one(running_);  // a second caller waits for the first
        StartThreads(helpers);
        job_ = &job;
        most_ = uint32_t(std::min<size_t>(helpers, threads_.size()));
        const uint32_t atOnce = std::min(wokenAtOnce, most_);
        called_.store(atOnce, std::memory_order_relaxed);
        holders_.store(1 + atOnce, std::memory_order_relaxed);
        open_.store(true, std::memory_order_relaxed);
        if (atOnce > 0) {
            chained_.store(atOnce - 1, std::memory_order_relaxed);
            tickets_.store(atOnce, std::memory_order_release);
            Signal(1);
        }
        job(callerBuffer);
        open_.store(false, std::memory_order_release);
        chained_.store(0, std::memory_order_relaxed);
        const uint32_t untaken = tickets_.exchange(0, std::memory_order_acq_rel);
        if (holders_.fetch_sub(1 + untaken, std::memory_order_acq_rel) != 1 + untaken) WaitForHolders();
    }

    // Under a job that the calling thread holds.
    void Wake(unsigned count) {
        if (!open_.load(std::memory_order_acquire)) return;
        const uint32_t first = called_.fetch_add(count, std::memory_order_relaxed);
        if (first >= most_) return;
        const uint32_t granted = std::min(count, most_ - first);
        holders_.fetch_add(granted, std::memory_order_relaxed);
        tickets_.fetch_add(granted, std::memory_order_release);
        Signal(int(granted));
    }

    size_t BufferBytes() {
        const std::lock_guard<std::mutex> guard(accounting_);
        return buffers_ * size_t(kWorkerBufferBytes);
    }

    void SetIdleTime(std::chrono::milliseconds idle) {
        idle_.store(idle.count(), std::memory_order_relaxed);
        Signal(INT32_MAX);
    }

    void WaitUntilBuffersReturn() {
        std::unique_lock<std::mutex> hold(accounting_);
        returned_.wait(hold, [this] { return buffers_ == 0; });
    }

private:
    // Fewer threads than asked for, when the system has no more, still run
    // the job: the caller and the others share its work.
    void StartThreads(unsigned wanted) {
        while (threads_.size() < wanted) {
            try {
                threads_.emplace_back([this] { Serve(); });
            } catch (const std::system_error&) {
                return;
            }
        }
    }

    // Wakes up to count sleepers; the word changes first, so a thread about
    // to sleep does not miss the news.
    void Signal(int count) {
        events_.fetch_add(1, std::memory_order_release);
        WakeSleepers(events_, count);
    }

    bool TakeTicket() {
        for (uint32_t t = tickets_.load(std::memory_order_acquire); t > 0;)
            if (tickets_.compare_exchange_weak(t, t - 1, std::memory_order_acq_rel)) return true;
        return false;
    }

    // The helpers stop within one read of the caller's end: spin first.
    void WaitForHolders() {
        for (int spin = 0; spin < kSpinsBeforeWaiting && holders_.load(std::memory_order_acquire) != 0; ++spin)
            _mm_pause();
        for (uint32_t held; (held = holders_.load(std::memory_order_acquire)) != 0;)
            holders_.wait(held, std::memory_order_acquire);
    }

    void Serve() {
        WorkerBuffer buffer;
        auto idleSince = std::chrono::steady_clock::now();
        for (;;) {
            const uint32_t seen = events_.load(std::memory_order_acquire);
            if (stopping_.load(std::memory_order_acquire)) break;
            if (const uint32_t more = chained_.exchange(0, std::memory_order_relaxed)) Signal(int(more));
            if (TakeTicket()) {
                Take(buffer);
                idleSince = std::chrono::steady_clock::now();
                continue;
            }
            if (!buffer) {
                SleepWhile(events_, seen, nullptr);
                continue;
            }
            // A thread that keeps a buffer sleeps no longer than the idle
            // time, read again at each wake-up so that a new one takes effect.
            const auto left = idleSince + std::chrono::milliseconds(idle_.load(std::memory_order_relaxed)) -
                              std::chrono::steady_clock::now();
            if (left <= left.zero()) {
                GiveBack(buffer);
                continue;
            }
            const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            const timespec timeout{time_t(nanoseconds / 1000000000), long(nanoseconds % 1000000000)};
            SleepWhile(events_, seen, &timeout);
        }
        if (buffer) GiveBack(buffer);
    }

    void Take(WorkerBuffer& buffer) {
        if (open_.load(std::memory_order_acquire)) {
            if (!buffer && (buffer = NewWorkerBuffer())) {
                const std::lock_guard<std::mutex> guard(accounting_);
                ++buffers_;
            }
            // A thread without a buffer takes no blocks; the others do its share.
            if (buffer) (*job_)(buffer.get());
        }
        if (holders_.fetch_sub(1, std::memory_order_acq_rel) == 1) holders_.notify_one();
    }

    void GiveBack(WorkerBuffer& buffer) {
        buffer.reset();
        const std::lock_guard<std::mutex> guard(accounting_);
        if (--buffers_ == 0) returned_.notify_all();
    }

    std::mutex running_;
    std::vector<std::thread> threads_;  // grown only while no job runs
    const SearchPoolJob* job_ = nullptr;
    uint32_t most_ = 0;                 // helpers the current job may have
    std::atomic<uint32_t> called_{0};   // of them, woken so far
    std::atomic<uint32_t> chained_{0};  // the first helper to wake wakes these
    std::atomic<uint32_t> tickets_{0};  // wake-ups not taken yet
    std::atomic<uint32_t> holders_{0};  // threads that hold the job, its caller too
    std::atomic<bool> open_{false};     // until the caller's own run ends
    std::atomic<uint32_t> events_{0};   // the word the threads sleep on
    std::atomic<bool> stopping_{false};

    std::mutex accounting_;
    std::condition_variable returned_;
    size_t buffers_ = 0;
    std::atomic<std::chrono::milliseconds::rep> idle_{kIdleTime.count()};
};

// Destroyed, and its threads joined, when the module ends.
SearchPool& Pool() {
    static SearchPool pool;
    return pool;
}

}  // namespace

void RunOnSearchPool(unsigned helpers, const SearchPoolJob& job, BYTE* callerBuffer, unsigned wokenAtOnce) {
    Pool().Run(helpers, job, callerBuffer, wokenAtOnce);
}

void WakeMoreSearchHelpers(unsigned count) { Pool().Wake(count); }

size_t SearchPoolBufferBytes() { return Pool().BufferBytes(); }

void SetSearchPoolIdleTimeForTesting(std::chrono::milliseconds idle) { Pool().SetIdleTime(idle); }

void WaitUntilSearchPoolBuffersReturnForTesting() { Pool().WaitUntilBuffersReturn(); }
