// A job that fills a spool on a thread of its own (a pipe copied, a file
// decompressed): its progress and how it ended, a stop that wakes it from
// any wait, and a callback after every change.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kvfd::sources {

enum class SpoolState {
    Running,
    Complete,   // the input ended (the pipe closed, the last stream decoded)
    Stopped,    // the disk margin was reached
    Failed,     // a read error, a corrupt or truncated input
    Cancelled,  // Stop() was asked
};

struct SpoolStatus {
    uint64_t written = 0;    // bytes in the spool
    uint64_t consumed = 0;   // bytes of input read (compressed bytes for a decompressor)
    uint64_t inputSize = 0;  // the input's size where known, else 0
    SpoolState state = SpoolState::Running;
    std::string message;  // how it ended, for the status bar
};

class SpoolJob {
public:
    using Changed = std::function<void(const SpoolStatus&)>;
    explicit SpoolJob(Changed changed = nullptr);
    virtual ~SpoolJob();  // the derived destructor stops the job first
    SpoolJob(const SpoolJob&) = delete;
    SpoolJob& operator=(const SpoolJob&) = delete;

    void Stop();  // asks the job to end and waits for it
    void Wait();  // until it has ended
    SpoolStatus Status() const;
    // Waits until `done` holds for the status (or the job has ended) and returns it.
    SpoolStatus WaitUntil(const std::function<bool(const SpoolStatus&)>& done) const;

protected:
    void Launch(std::function<void()> body);
    void Report(uint64_t written, uint64_t consumed);
    void Finish(SpoolState state, std::string message);
    void SetInputSize(uint64_t bytes);
    bool StopAsked() const;
    int WakeFd() const { return wake_; }  // readable once Stop() is asked

private:
    void NotifyChanged(std::unique_lock<std::mutex>& hold);

    Changed changed_;
    mutable std::mutex lock_;
    mutable std::condition_variable change_;
    SpoolStatus status_;
    int wake_;
    std::atomic<bool> stopAsked_{false};
    std::thread thread_;
};

}  // namespace kvfd::sources
