// Counts calls made on other threads (a file watch's wake-ups) and lets a
// test wait until there have been so many.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

class WakeCounter {
public:
    using Clock = std::chrono::steady_clock;

    std::function<void()> Callback() {
        return [this] {
            std::lock_guard hold(lock_);
            times_.push_back(Clock::now());
            changed_.notify_all();
        };
    }
    // Waits until there have been `count` calls; gives how many there are then.
    size_t WaitFor(size_t count) {
        std::unique_lock hold(lock_);
        changed_.wait(hold, [&] { return times_.size() >= count; });
        return times_.size();
    }
    Clock::time_point When(size_t call) {
        std::lock_guard hold(lock_);
        return times_.at(call);
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Clock::time_point> times_;
};
