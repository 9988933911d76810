// The filter scan: which lines of a file match a pattern, found on worker
// threads block by block and handed over in file order as blocks complete.
// Offsets and line numbers are 64-bit; line numbers count from 1.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "pattern.h"

namespace logscan {

struct MatchedLine {
    int64_t number = 0;  // 1-based line number in the file
    int64_t offset = 0;  // byte offset of the line's start
    int64_t length = 0;  // bytes of its text, without '\n' and a '\r' before it
                         // (of a line through holes: of the text it is matched as)
};

class FileHoles;

// [begin, end) of the file open as `fd`; `begin` is a line start whose
// number is `firstLine` (a resumed scan passes what the last one returned).
struct ScanRange {
    int fd = -1;
    int64_t begin = 0;
    int64_t end = 0;
    int64_t firstLine = 1;
    // The file's holes (covering [0, end) at least): a line that runs through
    // one is matched with each hole as at most kNulRunKept NULs, never read,
    // and one of NULs alone only decided once for the scan. Null: every byte is read.
    const FileHoles* holes = nullptr;
};

struct ScanOptions {
    unsigned threads = 0;                   // 0: every core this thread may run on
    size_t blockBytes = size_t(1) << 20;    // what one worker takes at a time (stays in its cache)
    bool keepText = true;                   // hand over the lines' text too
    bool leavePartialLine = false;          // a last line without '\n' waits for more (a growing file)
    // Each kept text is laid out as a row between these (the workers copy
    // the text, so the receiver only fills in what depends on the order).
    std::string rowPrefix;
    std::string rowSuffix;
    // Runs on a worker once a block's line numbers are known (blocks in any
    // order, on any worker): fills in what of the kept rows depends on the
    // numbers, so that the receiver need not; true when it did.
    std::function<bool(std::span<const MatchedLine> lines, std::span<char> text)> layOutRows;
};

// One block's matching lines, in order; `text` holds their rows one after
// another (prefix, `length` bytes of text, suffix) when the options keep
// them. The receiver may write into `text` (a row's prefix, say).
struct ScanBatch {
    std::span<const MatchedLine> lines;
    std::span<char> text;
    int64_t scannedTo = 0;  // the file is decided up to here
    size_t prefixBytes = 0;
    size_t suffixBytes = 0;
    bool laidOut = false;  // layOutRows filled the rows in
};

struct ScanSummary {
    bool cancelled = false;   // the flag was raised or the batch receiver said stop
    int readError = 0;        // errno of a failed read; ENODATA when the file came up short
    int64_t matchedLines = 0;
    int64_t resumeOffset = 0; // where a later scan of the same file goes on
    int64_t resumeLine = 1;   // the number of the line that starts there
};

// Returning false from `onBatch` stops the scan. `onProgress` gets the bytes
// decided and the bytes to decide. Both run on the calling thread; the workers
// have ended when the call returns.
using BatchReceiver = std::function<bool(const ScanBatch& batch)>;
using ProgressReceiver = std::function<void(int64_t done, int64_t total)>;

ScanSummary ScanFile(std::shared_ptr<const Pattern> pattern, const ScanRange& range, const ScanOptions& options,
                     const std::atomic<bool>& cancel, const BatchReceiver& onBatch,
                     const ProgressReceiver& onProgress = {});

// The same with what decides the lines made once for each worker (a
// combination of patterns, say).
class LineFinder;
using FinderMaker = std::function<std::unique_ptr<LineFinder>()>;
ScanSummary ScanFile(const FinderMaker& makeFinder, const ScanRange& range, const ScanOptions& options,
                     const std::atomic<bool>& cancel, const BatchReceiver& onBatch,
                     const ProgressReceiver& onProgress = {});

// The cores the calling thread may run on (taskset and cgroups respected).
unsigned UsableCores();

}  // namespace logscan
