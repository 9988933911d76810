#include "search/search_pool.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "filestore/worker_buffer.h"

namespace {

constexpr std::chrono::milliseconds kIdleTime{500};
// About a hundred microseconds: longer than a helper's read and compare of
// one buffer, after which it sees that the job is decided.
constexpr int kSpinsBeforeWaiting = 4096;

// A pool thread's own mailbox: a wake-up locks only the woken thread's
// mutex, so helpers that wake or leave at once never queue on one lock.
struct Slot {
    std::mutex lock;
    std::condition_variable wake;
    bool posted = false;
    bool stopping = false;
    std::thread thread;
};

class SearchPool {
public:
    ~SearchPool() {
        for (const std::unique_ptr<Slot>& slot : slots_) {
            {
                const std::lock_guard<std::mutex> guard(slot->lock);
                slot->stopping = true;
            }
            slot->wake.notify_one();
        }
        for (const std::unique_ptr<Slot>& slot : slots_) slot->thread.join();
    }

    // The caller wakes one helper, which wakes the rest of those wanted at
    // once, and the caller's own run starts at once: a wake-up costs its
    // sender several microseconds. Whoever wakes a helper holds the job,
    // and counts the helper as holding it before posting, so the count
    // reaches zero only when no thread can still take the job.
    void Run(unsigned helpers, const SearchPoolJob& job, BYTE* callerBuffer, unsigned wokenAtOnce) {
        const std::lock_guard<std::mutex> one(running_);  // a second caller waits for the first
        StartThreads(helpers);
        job_ = &job;
        most_ = std::min<size_t>(helpers, slots_.size());
        called_.store(0, std::memory_order_relaxed);
        const size_t atOnce = std::min<size_t>(wokenAtOnce, most_);
        chained_.store(atOnce > 1 ? unsigned(atOnce - 1) : 0, std::memory_order_relaxed);
        holders_.store(1, std::memory_order_relaxed);
        open_.store(true, std::memory_order_relaxed);
        if (atOnce > 0) Wake(1);
        job(callerBuffer);
        open_.store(false, std::memory_order_release);
        TakeBackPosts();
        if (holders_.fetch_sub(1, std::memory_order_acq_rel) != 1) WaitForHolders();
    }

    // Under a job that the calling thread holds.
    void Wake(unsigned count) {
        if (!open_.load(std::memory_order_acquire)) return;
        const size_t first = called_.fetch_add(count, std::memory_order_relaxed);
        for (size_t i = first; i < std::min<size_t>(first + count, most_); ++i) {
            holders_.fetch_add(1, std::memory_order_relaxed);
            Slot& slot = *slots_[i];
            {
                const std::lock_guard<std::mutex> guard(slot.lock);
                slot.posted = true;
            }
            slot.wake.notify_one();
        }
    }

    size_t BufferBytes() {
        const std::lock_guard<std::mutex> guard(accounting_);
        return buffers_ * size_t(kWorkerBufferBytes);
    }

    void SetIdleTime(std::chrono::milliseconds idle) {
        const std::lock_guard<std::mutex> one(running_);
        idle_.store(idle.count(), std::memory_order_relaxed);
        for (const std::unique_ptr<Slot>& slot : slots_) {
            { const std::lock_guard<std::mutex> guard(slot->lock); }
            slot->wake.notify_one();
        }
    }

    void WaitUntilBuffersReturn() {
        std::unique_lock<std::mutex> hold(accounting_);
        returned_.wait(hold, [this] { return buffers_ == 0; });
    }

private:
    // Fewer threads than asked for, when the system has no more, still run
    // the job: the caller and the others share its work.
    void StartThreads(unsigned wanted) {
        while (slots_.size() < wanted) {
            auto slot = std::make_unique<Slot>();
            try {
                slot->thread = std::thread([this, s = slot.get()] { Serve(*s); });
            } catch (const std::system_error&) {
                return;
            }
            slots_.push_back(std::move(slot));
        }
    }

    // A helper posted to but not yet awake has no work left once the
    // caller's run is over: the caller stops counting it rather than wait
    // for its wake-up. A helper that woke in time has taken its post.
    void TakeBackPosts() {
        const size_t posted = std::min<size_t>(called_.load(std::memory_order_relaxed), most_);
        for (size_t i = 0; i < posted; ++i) {
            Slot& slot = *slots_[i];
            const std::lock_guard<std::mutex> guard(slot.lock);
            if (std::exchange(slot.posted, false)) holders_.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    // The helpers stop within one read of the caller's end: spin first.
    void WaitForHolders() {
        for (int spin = 0; spin < kSpinsBeforeWaiting && holders_.load(std::memory_order_acquire) != 0; ++spin)
            _mm_pause();
        for (uint32_t held; (held = holders_.load(std::memory_order_acquire)) != 0;)
            holders_.wait(held, std::memory_order_acquire);
    }

    void Serve(Slot& slot) {
        WorkerBuffer buffer;
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(slot.lock);
                if (!WaitForPost(slot, hold, bool(buffer))) {
                    hold.unlock();
                    GiveBack(buffer);
                    continue;
                }
                if (slot.stopping) break;
                slot.posted = false;
            }
            Take(buffer);
        }
        if (buffer) GiveBack(buffer);
    }

    void Take(WorkerBuffer& buffer) {
        if (open_.load(std::memory_order_acquire)) {
            if (const unsigned more = chained_.exchange(0, std::memory_order_relaxed)) Wake(more);
            if (!buffer && (buffer = NewWorkerBuffer())) {
                const std::lock_guard<std::mutex> guard(accounting_);
                ++buffers_;
            }
            // A thread without a buffer takes no blocks; the others do its share.
            if (buffer) (*job_)(buffer.get());
        }
        if (holders_.fetch_sub(1, std::memory_order_acq_rel) == 1) holders_.notify_one();
    }

    // Whether a post (or the end) came; a thread that keeps a buffer waits
    // no longer than the idle time, read again at each wake-up so that a
    // new one takes effect.
    bool WaitForPost(Slot& slot, std::unique_lock<std::mutex>& hold, bool timed) {
        const auto ready = [&slot] { return slot.posted || slot.stopping; };
        if (!timed) {
            slot.wake.wait(hold, ready);
            return true;
        }
        const auto since = std::chrono::steady_clock::now();
        while (!ready()) {
            const auto deadline = since + std::chrono::milliseconds(idle_.load(std::memory_order_relaxed));
            if (std::chrono::steady_clock::now() >= deadline) return false;
            slot.wake.wait_until(hold, deadline);
        }
        return true;
    }

    void GiveBack(WorkerBuffer& buffer) {
        buffer.reset();
        const std::lock_guard<std::mutex> guard(accounting_);
        if (--buffers_ == 0) returned_.notify_all();
    }

    std::mutex running_;
    std::vector<std::unique_ptr<Slot>> slots_;  // grown only while no job runs
    const SearchPoolJob* job_ = nullptr;
    size_t most_ = 0;                   // helpers the current job may have
    std::atomic<size_t> called_{0};     // of them, woken so far
    std::atomic<unsigned> chained_{0};  // the first helper to take the job wakes these
    std::atomic<uint32_t> holders_{0};  // threads that hold the job, its caller too
    std::atomic<bool> open_{false};     // until the caller's own run ends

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
