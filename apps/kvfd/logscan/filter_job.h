// A filter run on a thread of its own, filling a results spool while the
// viewer polls it: the window's thread never waits for the scan, and
// Cancel() returns at once (the thread ends within one block's work).
#pragma once
#include <atomic>
#include <functional>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "filter_scan.h"
#include "hole_lines.h"
#include "line_query.h"
#include "results_spool.h"

namespace logscan {

struct FilterRequest {
    std::string path;
    std::shared_ptr<const Pattern> pattern;
    std::shared_ptr<const LineQuery> query;  // when set, it decides the lines instead of `pattern`
    int64_t begin = 0;       // a line start: 0, or the resumeOffset of the last run
    int64_t firstLine = 1;   // its line number: 1, or the resumeLine of the last run
    int64_t end = -1;        // -1: the file's size when the job starts
    ScanOptions options;
    // Where the open file holds data up to a size, so that the scan steps
    // over its holes; unset: every byte is read.
    std::function<FileHoles(int fd, int64_t size)> holesOf;
};

struct FilterStatus {
    int64_t done = 0;    // bytes decided
    int64_t total = 0;   // bytes to decide
    int64_t rows = 0;    // rows in the spool, written to its file
    bool finished = false;
    bool spoolFull = false;  // the results stopped short of the control's limit
    int error = 0;           // errno of an open, read or spool write that failed
    ScanSummary summary;     // complete once finished
};

class FilterJob {
public:
    // The spool must outlive the job; rows are appended after those it holds.
    FilterJob(FilterRequest request, ResultsSpool& spool);
    ~FilterJob();  // cancels and waits
    FilterJob(const FilterJob&) = delete;
    FilterJob& operator=(const FilterJob&) = delete;

    FilterStatus Poll() const;
    void Cancel() { cancel_ = true; }
    void Wait();  // until the thread has ended
    // A row the spool already holds (index < Poll().rows).
    SpoolRow Row(int64_t index) const;

private:
    void Run(FilterRequest request);

    ResultsSpool& spool_;
    std::atomic<bool> cancel_{false};
    mutable std::mutex mutex_;
    FilterStatus status_;
    std::thread thread_;
};

}  // namespace logscan
