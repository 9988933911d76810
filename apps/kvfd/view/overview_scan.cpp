/*
 * Scans a file on a background thread and sets a flag for each bucket of lines with a match, which
 * readers may poll meanwhile. Start, Stop and the destructor belong to the owner's thread; the
 * flags and the end of the scan are passed through atomics.
 */
#include "overview_scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "file_holes.h"
#include "filter_scan.h"

OverviewScan::~OverviewScan() { Stop(); }

void OverviewScan::Stop() {
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
}

void OverviewScan::Start(const std::string& path, std::shared_ptr<const logscan::Pattern> pattern, int64_t bytes,
                         int64_t lines) {
    // The old thread must be gone first: it reads the plain `lines_` and would mark buckets just
    // cleared.
    Stop();
    for (int i = 0; i < kBuckets; ++i) marked_[size_t(i)].store(0, std::memory_order_relaxed);
    lines_ = lines;
    cancel_ = false;
    done_ = false;
    thread_ = std::thread(&OverviewScan::Run, this, path, std::move(pattern), bytes);
}

int OverviewScan::BucketOf(int64_t line) const {
    if (lines_ <= 0) return 0;
    return int(std::clamp<int64_t>((line - 1) * kBuckets / lines_, 0, kBuckets - 1));
}

void OverviewScan::Run(std::string path, std::shared_ptr<const logscan::Pattern> pattern, int64_t bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        logscan::ScanOptions options;
        options.threads = std::max(1u, logscan::UsableCores() / 2);  // the window and the searches keep the rest
        options.keepText = false;
        const auto mark = [this](const logscan::ScanBatch& b) {
            for (const logscan::MatchedLine& line : b.lines)
                marked_[size_t(BucketOf(line.number))].store(1, std::memory_order_relaxed);
            return true;
        };
        const logscan::FileHoles holes = HolesOf(fd, bytes);  // stepped over, as the searches do
        logscan::ScanFile(std::move(pattern), {fd, 0, bytes, 1, &holes}, options, cancel_, mark);
        ::close(fd);
    }
    // Reached also when the file did not open, so a waiter is released in either case.
    done_.store(true, std::memory_order_release);
    done_.notify_all();
}
