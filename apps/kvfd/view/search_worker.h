// One search of the viewer's own through the shown file, on a thread of its
// own: the window's thread starts it, looks at it from the message loop
// (painting goes on meanwhile) and may cancel it. The thread reads the file
// through a descriptor of its own, in time linear in the bytes it reads.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "file_search.h"
#include "pattern.h"

enum class SearchDirection { Forward, Backward };

struct SearchRequest {
    std::string path;
    std::shared_ptr<const logscan::Pattern> pattern;
    SearchDirection direction = SearchDirection::Forward;
    int64_t offset = 0;    // forward: a match from here on; backward: one starting before here
    int64_t fileSize = 0;  // the bytes the control shows
};

struct SearchFound {
    logscan::FileMatch match;
    std::string text;  // the matched bytes
};

class SearchWorker {
public:
    SearchWorker() = default;
    ~SearchWorker();  // cancels and waits
    SearchWorker(const SearchWorker&) = delete;
    SearchWorker& operator=(const SearchWorker&) = delete;

    // False (errno in `error`) when the file cannot be opened; one search at a time.
    bool Start(SearchRequest request, int* error);
    bool Running() const { return thread_.joinable(); }
    bool Done() const { return done_.load(std::memory_order_acquire); }
    void Cancel() { cancel_ = true; }
    // Waits for the thread and gives its result; Running() is false after.
    SearchFound Finish();
    // Until Done() (the thread is not joined).
    void WaitUntilDone() const { done_.wait(false, std::memory_order_acquire); }
    // Bytes read so far and at most.
    int64_t BytesRead() const { return read_.load(std::memory_order_relaxed); }
    int64_t BytesToRead() const { return total_.load(std::memory_order_relaxed); }

private:
    void Run(SearchRequest request);

    std::thread thread_;
    int fd_ = -1;
    std::atomic<bool> cancel_{false}, done_{false};
    std::atomic<int64_t> read_{0}, total_{0};
    SearchFound found_;
};
