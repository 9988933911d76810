/*
 * Runs a body on one thread and shares its status with other threads. Report and Finish change the
 * status under lock_, then NotifyChanged wakes the waiters and hands the callback a copy. Stop
 * sets a flag, makes the eventfd readable and joins the thread.
 */
#include "spool_job.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace kvfd::sources {

SpoolJob::SpoolJob(Changed changed) : changed_(std::move(changed)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SpoolJob::~SpoolJob() {
    Stop();
    if (wake_ >= 0) ::close(wake_);
}

void SpoolJob::Launch(std::function<void()> body) { thread_ = std::thread(std::move(body)); }

void SpoolJob::Stop() {
    // The flag is set before the eventfd is written, so a job woken by it already finds the
    // request.
    stopAsked_ = true;
    const uint64_t one = 1;
    const ssize_t woken = wake_ >= 0 ? ::write(wake_, &one, sizeof one) : 0;
    (void)woken;  // a full counter has woken the job already
    Wait();
}

void SpoolJob::Wait() {
    if (thread_.joinable()) thread_.join();
}

bool SpoolJob::StopAsked() const { return stopAsked_.load(); }

SpoolStatus SpoolJob::Status() const {
    std::lock_guard hold(lock_);
    return status_;
}

SpoolStatus SpoolJob::WaitUntil(const std::function<bool(const SpoolStatus&)>& done) const {
    std::unique_lock hold(lock_);
    change_.wait(hold, [&] { return done(status_) || status_.state != SpoolState::Running; });
    return status_;
}

// The lock is released first so that the callback may call Status(). It runs on the reporting
// thread, so when the job reports it must not call Stop() or Wait(), which would join that same
// thread.
void SpoolJob::NotifyChanged(std::unique_lock<std::mutex>& hold) {
    const SpoolStatus now = status_;
    hold.unlock();
    change_.notify_all();
    if (changed_) changed_(now);
}

void SpoolJob::Report(uint64_t written, uint64_t consumed) {
    std::unique_lock hold(lock_);
    status_.written = written;
    status_.consumed = consumed;
    NotifyChanged(hold);
}

void SpoolJob::SetInputSize(uint64_t bytes) {
    std::lock_guard hold(lock_);
    status_.inputSize = bytes;
}

void SpoolJob::Finish(SpoolState state, std::string message) {
    std::unique_lock hold(lock_);
    status_.state = state;
    status_.message = std::move(message);
    NotifyChanged(hold);
}

}  // namespace kvfd::sources
