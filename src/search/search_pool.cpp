#include "search/search_pool.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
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

class SearchPool {
public:
    ~SearchPool() {
        {
            const std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    // A wake-up costs its sender several microseconds a thread here, so the
    // caller wakes one helper, which wakes the others, and the caller's own
    // run starts at once; the end is waited for by spinning first, as the
    // helpers stop within one read of the caller's end.
    void Run(unsigned helpers, const SearchPoolJob& job, BYTE* callerBuffer) {
        // One job at a time: a second caller waits for the first.
        const std::lock_guard<std::mutex> one(running_);
        {
            const std::lock_guard<std::mutex> guard(lock_);
            StartThreads(helpers);
            job_ = &job;
            wanted_ = std::min<size_t>(helpers, threads_.size());
            spreadWakeUp_ = true;
            ++generation_;
        }
        wake_.notify_one();
        job(callerBuffer);
        {
            const std::lock_guard<std::mutex> guard(lock_);
            job_ = nullptr;
            wanted_ = 0;
        }
        for (int spin = 0; spin < kSpinsBeforeWaiting && active_.load(std::memory_order_acquire) != 0; ++spin) _mm_pause();
        std::unique_lock<std::mutex> hold(lock_);
        finished_.wait(hold, [this] { return active_.load(std::memory_order_relaxed) == 0; });
    }

    size_t BufferBytes() {
        const std::lock_guard<std::mutex> guard(lock_);
        return buffers_ * size_t(kWorkerBufferBytes);
    }

    void SetIdleTime(std::chrono::milliseconds idle) {
        {
            const std::lock_guard<std::mutex> guard(lock_);
            idle_ = idle;
        }
        wake_.notify_all();
    }

    void WaitUntilBuffersReturn() {
        std::unique_lock<std::mutex> hold(lock_);
        returned_.wait(hold, [this] { return buffers_ == 0; });
    }

private:
    // Under the lock. Fewer threads than asked for, when the system has no
    // more, still run the job: the caller and the others share its work.
    void StartThreads(unsigned wanted) {
        while (threads_.size() < wanted) {
            try {
                threads_.emplace_back([this] { Serve(); });
            } catch (const std::system_error&) {
                return;
            }
        }
    }

    void Serve() {
        WorkerBuffer buffer;
        uint64_t seen = 0;
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            const auto ready = [&] { return stopping_ || (job_ && wanted_ > 0 && generation_ != seen); };
            if (!buffer) {
                wake_.wait(hold, ready);
            } else if (!WaitIdle(hold, ready)) {
                GiveBack(buffer);
                continue;
            }
            if (stopping_) break;
            seen = generation_;
            --wanted_;
            active_.fetch_add(1, std::memory_order_relaxed);
            const bool wakeOthers = std::exchange(spreadWakeUp_, false) && wanted_ > 0;
            const SearchPoolJob* job = job_;
            if (!buffer && (buffer = NewWorkerBuffer())) ++buffers_;
            hold.unlock();
            if (wakeOthers) wake_.notify_all();
            // A thread without a buffer takes no blocks; the others do its share.
            if (buffer) (*job)(buffer.get());
            hold.lock();
            if (active_.fetch_sub(1, std::memory_order_release) == 1) finished_.notify_all();
        }
        if (buffer) GiveBack(buffer);
    }

    // Whether ready came true before the idle time ran out; the idle time
    // is read again at each wake-up, so that a new one takes effect.
    template <typename Ready>
    bool WaitIdle(std::unique_lock<std::mutex>& hold, Ready ready) {
        const auto since = std::chrono::steady_clock::now();
        while (!ready()) {
            const auto deadline = since + idle_;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            wake_.wait_until(hold, deadline);
        }
        return true;
    }

    // Under the lock.
    void GiveBack(WorkerBuffer& buffer) {
        buffer.reset();
        if (--buffers_ == 0) returned_.notify_all();
    }

    std::mutex running_, lock_;
    std::condition_variable wake_, finished_, returned_;
    std::vector<std::thread> threads_;
    const SearchPoolJob* job_ = nullptr;
    uint64_t generation_ = 0;
    size_t wanted_ = 0;  // threads that may still take the current job
    std::atomic<size_t> active_{0};  // threads running it; changed under the lock
    bool spreadWakeUp_ = false;      // the first helper to take the job wakes the others
    size_t buffers_ = 0;
    std::chrono::milliseconds idle_ = kIdleTime;
    bool stopping_ = false;
};

// Destroyed, and its threads joined, when the module ends.
SearchPool& Pool() {
    static SearchPool pool;
    return pool;
}

}  // namespace

void RunOnSearchPool(unsigned helpers, const SearchPoolJob& job, BYTE* callerBuffer) {
    Pool().Run(helpers, job, callerBuffer);
}

size_t SearchPoolBufferBytes() { return Pool().BufferBytes(); }

void SetSearchPoolIdleTimeForTesting(std::chrono::milliseconds idle) { Pool().SetIdleTime(idle); }

void WaitUntilSearchPoolBuffersReturnForTesting() { Pool().WaitUntilBuffersReturn(); }
