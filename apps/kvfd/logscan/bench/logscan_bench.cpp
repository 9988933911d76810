// Timing driver of scripts/bench/logscan.sh:
//   kvfd_logscan_bench filter PATH PATTERN [-F] [-i]  fills a results spool on
//       $KVFD_LOGSCAN_THREADS threads (default: every usable core), stepping
//       over the file's holes when $KVFD_LOGSCAN_HOLES is 1; prints
//       "SECONDS ROWS SPOOL_BYTES FIRST_ROW_SECONDS BYTES_READ"
//   kvfd_logscan_bench count PATH PATTERN [-F] [-i]  the same without the spool
//   kvfd_logscan_bench ranges PATH PATTERN [-F] [-i]  match positions of a
//       screen of 60 rows from the file's longest lines, as a paint asks;
//       prints "SECONDS_PER_SCREEN RANGES"
//   kvfd_logscan_bench backward PATH PATTERN [-F] [-i]  the last match before
//       the file's end; prints "SECONDS FOUND_OFFSET"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "file_search.h"
#include "filter_scan.h"
#include "line_matcher.h"
#include "results_spool.h"
#include "sources/data_extents.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The bytes this process has read so far (rchar: every read and pread).
long long BytesRead() {
    long long bytes = -1;
    if (FILE* io = std::fopen("/proc/self/io", "r")) {
        if (std::fscanf(io, "rchar: %lld", &bytes) != 1) bytes = -1;
        std::fclose(io);
    }
    return bytes;
}

std::optional<logscan::FileHoles> HolesIfAsked(int fd, int64_t size) {
    const char* asked = std::getenv("KVFD_LOGSCAN_HOLES");
    if (!asked || std::strcmp(asked, "1") != 0) return std::nullopt;
    std::vector<logscan::FileStretch> data;
    for (const kvfd::sources::Extent& e : kvfd::sources::DataExtents(fd, 0, uint64_t(size)))
        data.push_back({int64_t(e.begin), int64_t(e.end)});
    return logscan::FileHoles(std::move(data), size);
}

std::shared_ptr<const logscan::Pattern> PatternFromArgs(int argc, char** argv) {
    logscan::PatternSpec spec{argv[3]};
    for (int k = 4; k < argc; ++k) {
        spec.literal |= std::strcmp(argv[k], "-F") == 0;
        spec.ignoreCase |= std::strcmp(argv[k], "-i") == 0;
    }
    logscan::CompileError error;
    auto pattern = logscan::Pattern::Compile(spec, error);
    if (!pattern) std::fprintf(stderr, "pattern: %s at %zu\n", error.message.c_str(), error.offset);
    return pattern;
}

int Filter(int fd, int64_t size, std::shared_ptr<const logscan::Pattern> pattern, bool spooled) {
    const auto start = Clock::now();
    const long long readBefore = BytesRead();
    const std::optional<logscan::FileHoles> holes = HolesIfAsked(fd, size);
    auto spool = logscan::ResultsSpool::Create(8);
    if (!spool) return std::perror("spool"), 2;
    const std::atomic<bool> cancel{false};
    double first = -1;  // when the first matching line was handed over
    logscan::ScanOptions options;
    options.keepText = false;
    if (spooled) spool->LayOutRowsOf(options);
    if (const char* threads = std::getenv("KVFD_LOGSCAN_THREADS")) options.threads = unsigned(std::atoi(threads));
    const logscan::ScanRange range{fd, 0, size, 1, holes ? &*holes : nullptr};
    const auto summary = logscan::ScanFile(pattern, range, options, cancel,
                                           [&](const logscan::ScanBatch& batch) {
                                               if (!batch.lines.empty() && first < 0) {
                                                   first = Since(start);
                                                   if (spooled) spool->Flush();
                                               }
                                               return !spooled || spool->Append(batch);
                                           });
    spool->Flush();
    if (summary.readError) std::fprintf(stderr, "scan: %s\n", std::strerror(summary.readError));
    std::printf("%.6f %lld %lld %.6f %lld%s\n", Since(start), static_cast<long long>(summary.matchedLines),
                static_cast<long long>(spool->Bytes()), first, BytesRead() - readBefore, spool->Full() ? " full" : "");
    return 0;
}

int Ranges(int fd, int64_t size, std::shared_ptr<const logscan::Pattern> pattern) {
    // A screen of the longest lines of the first 64 MB, cut at 4000 bytes as a wide window shows.
    std::string head(size_t(std::min<int64_t>(size, int64_t(64) << 20)), '\0');
    if (pread(fd, head.data(), head.size(), 0) != ssize_t(head.size())) return std::perror("read"), 2;
    std::vector<std::string_view> lines;
    for (size_t at = 0; at < head.size();) {
        size_t end = head.find('\n', at);
        if (end == std::string::npos) end = head.size();
        lines.push_back(std::string_view(head).substr(at, std::min<size_t>(end - at, 4000)));
        at = end + 1;
    }
    std::partial_sort(lines.begin(), lines.begin() + std::min<size_t>(60, lines.size()), lines.end(),
                      [](auto a, auto b) { return a.size() > b.size(); });
    lines.resize(std::min<size_t>(60, lines.size()));
    logscan::LineMatcher matcher(pattern);
    std::vector<logscan::ByteRange> ranges;
    size_t found = 0;
    constexpr int kScreens = 200;
    const auto start = Clock::now();
    for (int screen = 0; screen < kScreens; ++screen) {
        for (const auto line : lines) {
            matcher.Ranges(line, ranges);
            found += ranges.size();
        }
    }
    std::printf("%.9f %zu\n", Since(start) / kScreens, found / kScreens);
    return 0;
}

int Backward(int fd, int64_t size, std::shared_ptr<const logscan::Pattern> pattern) {
    logscan::LineMatcher matcher(pattern);
    const std::atomic<bool> cancel{false};
    const auto start = Clock::now();
    const auto match = logscan::FindBackward(matcher, {fd, size, size}, cancel);
    std::printf("%.6f %lld\n", Since(start), static_cast<long long>(match.found ? match.offset : -1));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: kvfd_logscan_bench filter|count|ranges|backward PATH PATTERN [-F] [-i]\n");
        return 2;
    }
    const int fd = open(argv[2], O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) return std::perror(argv[2]), 2;
    const auto pattern = PatternFromArgs(argc, argv);
    if (!pattern) return 2;
    const std::string mode = argv[1];
    if (mode == "filter" || mode == "count") return Filter(fd, info.st_size, pattern, mode == "filter");
    if (mode == "ranges") return Ranges(fd, info.st_size, pattern);
    if (mode == "backward") return Backward(fd, info.st_size, pattern);
    std::fprintf(stderr, "kvfd_logscan_bench: unknown mode %s\n", argv[1]);
    return 2;
}
