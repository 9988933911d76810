#include "filestore/range_index.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>

#include "filestore/line_feed_scan.h"
#include "filestore/worker_buffer.h"
#include "kv16/kernel.h"

namespace {

// Reads the range piece by piece; `scan` sees each piece with its offset and
// returns false to stop. False when a read failed or came short.
template <typename Scan>
bool ReadRange(HFILE file, const FileRange& range, BYTE* buffer, Scan&& scan) {
    for (LONG at = range.begin; at < range.end;) {
        const LONG wanted = std::min(kWorkerBufferBytes, range.end - at);
        if (ReadFileAt(file, at, buffer, wanted) != wanted || !scan(buffer, wanted, at)) return false;
        at += wanted;
    }
    return true;
}

// Nothing follows the last counted byte.
bool EndsAt(HFILE file, LONG size, BYTE* buffer) { return ReadFileAt(file, size, buffer, 1) == 0; }

// Runs work(k, buffer) for every range, the last one on the calling thread;
// true when every call was.
template <typename Work>
bool RunOnRanges(size_t ranges, Work&& work) {
    std::unique_ptr<bool[]> ok(new bool[ranges]());
    auto run = [&](size_t k) {
        WorkerBuffer buffer = NewWorkerBuffer();
        ok[k] = buffer && work(k, buffer.get());
    };
    std::vector<std::thread> workers;
    workers.reserve(ranges - 1);
    for (size_t k = 0; k + 1 < ranges; ++k) {
        try {
            workers.emplace_back(run, k);
        } catch (const std::system_error&) {
            run(k);  // no thread to be had: this range waits its turn
        }
    }
    run(ranges - 1);
    for (std::thread& worker : workers) worker.join();
    return std::all_of(ok.get(), ok.get() + ranges, [](bool b) { return b; });
}

}  // namespace

std::vector<FileRange> SplitFile(LONG size, unsigned parts) {
    parts = unsigned(std::clamp<int64_t>(int64_t(parts), 1, std::max<LONG>(size, 1)));
    std::vector<FileRange> ranges;
    for (unsigned k = 0; k < parts; ++k)
        ranges.push_back({LONG(int64_t(size) * k / parts), LONG(int64_t(size) * (k + 1) / parts)});
    return ranges;
}

bool CountRanges(HFILE file, LONG size, std::vector<FileRange>& ranges, LONG* lineFeeds) {
    const bool read = RunOnRanges(ranges.size(), [&](size_t k, BYTE* buffer) {
        FileRange& range = ranges[k];
        size_t count = 0;
        const bool whole = ReadRange(file, range, buffer, [&](const BYTE* p, LONG n, LONG) {
            count += linefeed::Count(p, size_t(n));
            return true;
        });
        range.lineFeeds = LONG(count);
        return whole && (k + 1 < ranges.size() || EndsAt(file, size, buffer));
    });
    if (!read) return false;
    LONG total = 0;
    for (FileRange& range : ranges) {
        range.before = total;
        total += range.lineFeeds;
    }
    *lineFeeds = total;
    return true;
}

bool IndexRanges(HFILE file, LONG size, const std::vector<FileRange>& ranges, LONG* table, LONG* longest) {
    std::vector<LONG> longestIn(ranges.size(), 0);
    const bool indexed = RunOnRanges(ranges.size(), [&](size_t k, BYTE* buffer) {
        const FileRange& range = ranges[k];
        LONG* first = table + 2 + range.before;
        // The first line's length is settled below, once its start is known.
        linefeed::IndexCursor cursor{first, first + range.lineFeeds, range.begin, 0};
        const bool whole = ReadRange(file, range, buffer, [&](const BYTE* p, LONG n, LONG at) {
            return linefeed::Index(p, size_t(n), at, cursor) == size_t(n);  // else an uncounted line feed
        });
        longestIn[k] = cursor.longest;
        return whole && cursor.next == cursor.end && (k + 1 < ranges.size() || EndsAt(file, size, buffer));
    });
    if (!indexed) return false;
    LONG widest = 0;
    for (size_t k = 0; k < ranges.size(); ++k) {
        widest = std::max(widest, longestIn[k]);
        // Entry 1 + before is the start of the line that the range's first line feed ends.
        if (ranges[k].lineFeeds > 0) widest = std::max(widest, table[2 + ranges[k].before] - table[1 + ranges[k].before]);
    }
    *longest = widest;
    return true;
}
