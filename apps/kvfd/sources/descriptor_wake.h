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
    bool WaitOn(int fd, int timeoutMs);
    void Kick();

    int fd_;
    int control_ = -1;  // an eventfd: rearmed, or stopping
    std::function<void()> wake_;
    std::chrono::milliseconds spacing_;
    std::atomic<bool> armed_{true}, stopping_{false};
    std::thread thread_;
};

}  // namespace kvfd::sources
