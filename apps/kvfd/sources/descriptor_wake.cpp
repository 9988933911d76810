#include "descriptor_wake.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace kvfd::sources {
namespace {

void Signal(int eventFd) {
    const uint64_t one = 1;
    if (eventFd >= 0) (void)!::write(eventFd, &one, sizeof one);
}

void Clear(int eventFd) {
    uint64_t count;
    (void)!::read(eventFd, &count, sizeof count);
}

}  // namespace

DescriptorWake::DescriptorWake(int fd, std::function<void()> wake, unsigned spacingMs)
    : fd_(fd), wake_(std::move(wake)), spacing_(spacingMs) {
    stop_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    rearmed_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stop_ >= 0 && rearmed_ >= 0 && fd_ >= 0) thread_ = std::thread([this] { Loop(); });
}

DescriptorWake::~DescriptorWake() {
    Signal(stop_);
    if (thread_.joinable()) thread_.join();
    for (const int fd : {stop_, rearmed_})
        if (fd >= 0) ::close(fd);
}

void DescriptorWake::Rearm() {
    if (!armed_.exchange(true)) Signal(rearmed_);
}

// Waits up to `timeoutMs` (-1: for ever) for the stop and for `fd` (none
// when -1); false once stopped.
bool DescriptorWake::WaitFor(int fd, int timeoutMs) {
    pollfd fds[2] = {{stop_, POLLIN, 0}, {fd, POLLIN, 0}};
    return ::poll(fds, 2, timeoutMs) >= 0 && (fds[0].revents & POLLIN) == 0;
}

// Each round: the spacing slept out (a rearm meanwhile does not wake the
// thread), the rearm waited for unless it came, then the descriptor. A
// file written to all the time thus costs one wake-up of the thread a round.
void DescriptorWake::Loop() {
    for (;;) {
        if (!armed_.load() && !WaitFor(rearmed_, -1)) return;
        Clear(rearmed_);
        if (!armed_.load()) continue;
        if (!WaitFor(fd_, -1)) return;
        armed_ = false;
        wake_();
        if (spacing_.count() > 0 && !WaitFor(-1, int(spacing_.count()))) return;
    }
}

}  // namespace kvfd::sources
