/*
 * Start() settles the nature from the head, or by checking a small file whole on the caller's
 * thread, and otherwise leaves it to Run() on a thread. Each verdict or failure goes through
 * Decide(), which sets nature, failure and the done flag under one lock and wakes Wait().
 */
#include "encoding_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "background_turn.h"
#include "encoding_check_testing.h"
#include "utf8_check.h"

namespace kvfd::sources {
namespace {

struct Hold {
    std::mutex lock;
    std::condition_variable released;
    bool held = false;
};
Hold& TheHold() {
    static Hold hold;
    return hold;
}

// Until no test holds the checks, or this one is cancelled.
void PassTheHold(const std::atomic<bool>& cancel) {
    Hold& hold = TheHold();
    std::unique_lock guard(hold.lock);
    hold.released.wait(guard, [&] { return !hold.held || cancel.load(); });
}

// cancel_ is set without this lock. Taking the lock once makes sure a waiter that still saw it
// false is already asleep when the notify comes; otherwise the wake-up could be lost.
void WakeTheHold() {
    Hold& hold = TheHold();
    { const std::lock_guard guard(hold.lock); }
    hold.released.notify_all();
}

}  // namespace

void HoldEncodingChecks(bool held) {
    {
        const std::lock_guard guard(TheHold().lock);
        TheHold().held = held;
    }
    TheHold().released.notify_all();
}

std::unique_ptr<EncodingCheck> EncodingCheck::Start(int fd, uint64_t atOnceBytes) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return nullptr;
    const auto size = uint64_t(info.st_size);
    std::string head = ReadHead(fd);
    std::unique_ptr<EncodingCheck> check(new EncodingCheck(fd, size, head));
    if (check->fd_ < 0) return nullptr;
    if (const auto nature = NatureOfHead(head)) {
        check->Decide(*nature, "");
        return check;
    }
    auto verdict = Utf8VerdictOfHead(head, size);
    // A failed read here gives null, whereas one on the thread is told by Failure().
    if (!verdict && size <= atOnceBytes) {
        verdict = IsUtf8File(check->fd_, size);
        if (!verdict) return nullptr;
    }
    if (verdict) check->Decide(NatureFromVerdict(check->fd_, head, *verdict), "");
    else check->thread_ = std::thread([raw = check.get()] { raw->Run(); });
    return check;
}

EncodingCheck::EncodingCheck(int fd, uint64_t size, std::string head)
    : fd_(::fcntl(fd, F_DUPFD_CLOEXEC, 0)), size_(size), head_(std::move(head)) {
    // Shown until the verdict, and kept when the check fails.
    nature_.encoding = "utf-8";
}

EncodingCheck::~EncodingCheck() {
    // The flag is set before both wake-ups, so that a thread waiting in either place sees it, and
    // both come before the join, which would otherwise wait on a sleeping thread. fd_ closes last,
    // as the check reads through it.
    cancel_ = true;
    WakeTheHold();
    WakeBackgroundScans();
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

void EncodingCheck::Run() {
    PassTheHold(cancel_);
    AwaitBackgroundTurn([this] { return cancel_.load() || awaited_.load(); });
    const auto verdict = IsUtf8File(fd_, size_, &cancel_);
    const int error = errno;
    // nature_ is read without the lock because only this thread writes it by now.
    if (!verdict) return Decide(nature_, cancel_ ? "cancelled" : std::strerror(error));
    Decide(NatureFromVerdict(fd_, head_, *verdict), "");
}

void EncodingCheck::Decide(const TextNature& nature, std::string failure) {
    {
        const std::lock_guard guard(lock_);
        nature_ = nature;
        failure_ = std::move(failure);
        done_ = true;
    }
    ended_.notify_all();
}

TextNature EncodingCheck::Nature() const {
    const std::lock_guard guard(lock_);
    return nature_;
}

bool EncodingCheck::Done() const {
    const std::lock_guard guard(lock_);
    return done_;
}

std::string EncodingCheck::Failure() const {
    const std::lock_guard guard(lock_);
    return failure_;
}

void EncodingCheck::Wait() const {
    // Set before the wake-up, so that the check finds its turn condition true and goes ahead. It
    // does not pass a test's hold, which only a release or a cancel ends.
    awaited_ = true;
    WakeBackgroundScans();
    std::unique_lock guard(lock_);
    ended_.wait(guard, [this] { return done_; });
}

}  // namespace kvfd::sources
