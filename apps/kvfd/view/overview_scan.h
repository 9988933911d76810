// Where the matches of a pattern lie in a whole file, for the overview
// strip: the filter scan runs on threads of its own and marks the buckets
// of line numbers that hold a match. A fixed number of buckets keeps the
// memory and each paint's work bounded, whatever the file's size.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "pattern.h"

class OverviewScan {
public:
    static constexpr int kBuckets = 4096;

    OverviewScan() = default;
    ~OverviewScan();  // cancels and waits
    OverviewScan(const OverviewScan&) = delete;
    OverviewScan& operator=(const OverviewScan&) = delete;

    // Starts over for the file's first `bytes` bytes, `lines` lines; the old scan is cancelled.
    void Start(const std::string& path, std::shared_ptr<const logscan::Pattern> pattern, int64_t bytes, int64_t lines);
    void Stop();
    bool Running() const { return thread_.joinable() && !done_.load(std::memory_order_acquire); }
    void WaitUntilDone() const { done_.wait(false, std::memory_order_acquire); }

    int64_t Lines() const { return lines_; }
    // Whether a bucket holds a matching line; buckets of lines not scanned yet hold none.
    bool Marked(int bucket) const { return marked_[size_t(bucket)].load(std::memory_order_relaxed) != 0; }
    // The bucket of a line (from 1).
    int BucketOf(int64_t line) const;

private:
    void Run(std::string path, std::shared_ptr<const logscan::Pattern> pattern, int64_t bytes);

    std::thread thread_;
    std::atomic<bool> cancel_{false}, done_{true};
    int64_t lines_ = 0;
    std::unique_ptr<std::atomic<uint8_t>[]> marked_ = std::make_unique<std::atomic<uint8_t>[]>(kBuckets);
};
