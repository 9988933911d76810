#include "descriptor_wake.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace kvfd::sources {

DescriptorWake::DescriptorWake(int fd, std::function<void()> wake, unsigned spacingMs)
    : fd_(fd), wake_(std::move(wake)), spacing_(spacingMs) {
    control_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (control_ >= 0 && fd_ >= 0) thread_ = std::thread([this] { Loop(); });
}

DescriptorWake::~DescriptorWake() {
    stopping_ = true;
    Kick();
    if (thread_.joinable()) thread_.join();
    if (control_ >= 0) ::close(control_);
}

void DescriptorWake::Rearm() {
    if (!armed_.exchange(true)) Kick();
}

void DescriptorWake::Kick() {
    const uint64_t one = 1;
    if (control_ >= 0) (void)!::write(control_, &one, sizeof one);
}

// Waits up to `timeoutMs` (-1: for ever) on the control and, when `fd` is
// not -1, on it too; true when `fd` is readable.
bool DescriptorWake::WaitOn(int fd, int timeoutMs) {
    pollfd fds[2] = {{control_, POLLIN, 0}, {fd, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0) return false;
    if (fds[0].revents & POLLIN) {
        uint64_t count;
        (void)!::read(control_, &count, sizeof count);
    }
    return (fds[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
}

// Disarmed: waits to be rearmed. Armed: sleeps out the spacing since the
// last call (what comes meanwhile comes with the next call), then waits for
// the descriptor.
void DescriptorWake::Loop() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now() - spacing_;
    while (!stopping_.load()) {
        if (!armed_.load()) {
            WaitOn(-1, -1);
            continue;
        }
        if (const auto now = Clock::now(); now < last + spacing_) {
            WaitOn(-1, int(std::chrono::ceil<std::chrono::milliseconds>(last + spacing_ - now).count()));
            continue;
        }
        if (!WaitOn(fd_, -1) || stopping_.load()) continue;
        armed_ = false;
        last = Clock::now();
        wake_();
    }
}

}  // namespace kvfd::sources
