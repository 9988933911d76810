/*
 * Runs one scan on its own thread and passes its rows to the spool, while other threads read
 * progress and rows. One mutex guards both the status and the spool; it is taken in the callbacks
 * and not held across the scan, so Poll and Row wait only for a batch or a progress update.
 */
#include "filter_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace logscan {

FilterJob::FilterJob(FilterRequest request, ResultsSpool& spool) : spool_(spool) {
    // Needs no lock, as the thread does not exist yet.
    status_.rows = spool.Rows();
    thread_ = std::thread([this, request = std::move(request)]() mutable { Run(std::move(request)); });
}

FilterJob::~FilterJob() {
    Cancel();
    Wait();
}

void FilterJob::Wait() {
    if (thread_.joinable()) thread_.join();
}

FilterStatus FilterJob::Poll() const {
    std::lock_guard lock(mutex_);
    return status_;
}

SpoolRow FilterJob::Row(int64_t index) const {
    std::lock_guard lock(mutex_);
    return spool_.Row(index);
}

void FilterJob::Run(FilterRequest request) {
    const int fd = open(request.path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        std::lock_guard lock(mutex_);
        // errno is saved before close, which may change it.
        status_.error = errno;
        status_.finished = true;
        if (fd >= 0) close(fd);
        return;
    }
    ScanRange range{fd, request.begin, request.end < 0 ? int64_t(info.st_size) : request.end, request.firstLine};
    std::optional<FileHoles> holes;
    // The optional lives in Run because the range keeps only a pointer to it for the whole scan.
    if (request.holesOf) range.holes = &holes.emplace(request.holesOf(fd, range.end));
    {
        std::lock_guard lock(mutex_);
        status_.total = range.end - range.begin;
    }
    const auto onBatch = [&](const ScanBatch& batch) {
        std::lock_guard lock(mutex_);
        // Flushed before the count is published, so a row below Poll().rows can be read.
        const bool more = spool_.Append(batch) && spool_.Flush();
        status_.rows = spool_.Rows();
        if (!more) {
            spool_.Flush();
            status_.rows = spool_.Rows();
            status_.spoolFull = spool_.Full();
            status_.error = spool_.WriteError();
        }
        // False ends the scan, which then reports itself cancelled, so a full spool also sets
        // summary.cancelled.
        return more;
    };
    const auto onProgress = [&](int64_t done, int64_t) {
        std::lock_guard lock(mutex_);
        status_.done = done;
    };
    ScanOptions options = request.options;
    spool_.LayOutRowsOf(options);
    const ScanSummary summary =
        request.query ? ScanFile([&query = *request.query] { return query.NewFinder(); }, range, options, cancel_,
                                 onBatch, onProgress)
                      : ScanFile(request.pattern, range, options, cancel_, onBatch, onProgress);
    close(fd);
    std::lock_guard lock(mutex_);
    status_.summary = summary;
    // An error from the spool is kept over the scan's own.
    if (!status_.error) status_.error = summary.readError;
    status_.finished = true;
}

}  // namespace logscan
