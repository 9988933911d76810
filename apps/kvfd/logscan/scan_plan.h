// How a filter scan cuts its range into work: blocks of the lines between
// the holes of a sparse file, and, a piece each, the lines that run through
// holes (found from the data alone, as a hole holds no '\n'), so that no
// block reads a hole.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "filter_scan.h"

namespace logscan {

struct ScanPiece {
    int64_t begin = 0, end = 0;
    // A block: [begin, end) of the stretch of whole lines [linesBegin, linesEnd).
    int64_t linesBegin = 0, linesEnd = 0;
    bool throughHole = false;  // one line, [begin, end), that runs through holes
};

struct ScanPlan {
    std::vector<ScanPiece> pieces;
    int error = 0;          // errno of a read that looked for a line's ends
    bool cancelled = false;
    bool AnyHole() const;
};

// The range's pieces in file order. Without holes (or holes that do not
// cover the range) the range is cut into blocks alone.
ScanPlan PlanScan(const ScanRange& range, int64_t blockBytes, const std::atomic<bool>& cancel);

}  // namespace logscan
