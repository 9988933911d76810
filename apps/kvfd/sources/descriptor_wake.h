// Calls back, on a thread of its own, when a descriptor becomes readable:
// once, until the owner has drained it and says so (Rearm), and never
// sooner than `spacingMs` after the last call, so that news arriving close
// together is taken in one go. The owner sleeps meanwhile instead of
// polling the descriptor on a tick.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace kvfd::sources {

class DescriptorWake {
public:
    // `fd` stays the caller's and must outlive the wake.
    DescriptorWake(int fd, std::function<void()> wake, unsigned spacingMs);
    ~DescriptorWake();
    DescriptorWake(const DescriptorWake&) = delete;
    DescriptorWake& operator=(const DescriptorWake&) = delete;

    bool Running() const { return thread_.joinable(); }
    // The descriptor was drained: the next readiness calls back again.
    void Rearm();

private:
    void Loop();
    bool WaitFor(int fd, int timeoutMs);

    int fd_;
    int stop_ = -1, rearmed_ = -1;  // eventfds
    std::function<void()> wake_;
    std::chrono::milliseconds spacing_;
    std::atomic<bool> armed_{true};
    std::thread thread_;
};

}  // namespace kvfd::sources
