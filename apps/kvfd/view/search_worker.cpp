/*
 * Start opens the file and launches Run, which searches and leaves the outcome in found_; Finish
 * joins the thread, closes the descriptor and hands the outcome over. found_ is plain data, taken
 * only after the join, while progress, cancel and done are atomics shared by both threads during
 * the search.
 */
#include "search_worker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "file_holes.h"

namespace {

// The matched bytes, read once the match is known.
std::string ReadText(int fd, int64_t offset, int64_t length) {
    std::string text(size_t(length), '\0');
    const ssize_t got = length > 0 ? ::pread(fd, text.data(), text.size(), off_t(offset)) : 0;
    // A failed or short read leaves just the bytes that came, none at worst.
    text.resize(got > 0 ? size_t(got) : 0);
    return text;
}

}  // namespace

SearchWorker::~SearchWorker() {
    Cancel();
    if (Running()) Finish();
}

bool SearchWorker::Start(SearchRequest request, int* error) {
    // An uncollected search still holds a thread and a descriptor; one still going is waited for,
    // not cancelled.
    if (Running()) Finish();
    fd_ = ::open(request.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return *error = errno, false;
    cancel_ = false;
    done_ = false;
    read_ = 0;
    total_ = 0;
    found_ = {};
    thread_ = std::thread(&SearchWorker::Run, this, std::move(request));
    return true;
}

void SearchWorker::Run(SearchRequest request) {
    logscan::LineMatcher matcher(request.pattern);
    const logscan::FileHoles holes = HolesOf(fd_, request.fileSize);
    const logscan::SearchPlace place{fd_, request.fileSize, request.offset, holes.Any() ? &holes : nullptr};
    const logscan::ProgressReceiver progress = [this](int64_t done, int64_t total) {
        read_.store(done, std::memory_order_relaxed);
        total_.store(total, std::memory_order_relaxed);
    };
    found_.match = request.direction == SearchDirection::Forward
                       ? logscan::FindForward(matcher, place, cancel_, progress)
                       : logscan::FindBackward(matcher, place, cancel_, progress);
    if (found_.match.found) found_.text = ReadText(fd_, found_.match.offset, found_.match.length);
    // Release pairs with the acquire in Done() and WaitUntilDone(): whoever sees true sees found_
    // complete.
    done_.store(true, std::memory_order_release);
    done_.notify_all();
}

SearchFound SearchWorker::Finish() {
    thread_.join();
    ::close(fd_);
    fd_ = -1;
    return std::move(found_);
}
