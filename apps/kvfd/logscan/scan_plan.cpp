/*
 * Cuts a range into pieces by going from hole to hole: the lines before a hole become blocks, the
 * line through it a piece of its own, and the search resumes after that line. A cancel or a read
 * error returns the plan unfinished, so callers must check both before using its pieces.
 */
#include "scan_plan.h"

#include <algorithm>

#include "hole_lines.h"

namespace logscan {
namespace {

void AddBlocks(int64_t begin, int64_t end, int64_t blockBytes, std::vector<ScanPiece>& pieces) {
    // 250 bytes in blocks of 100 give 0-100, 100-200 and 200-250. Cuts may fall inside a line, so
    // each block carries the bounds of its whole stretch.
    for (int64_t at = begin; at < end; at += blockBytes)
        pieces.push_back({at, std::min(end, at + blockBytes), begin, end, false});
}

}  // namespace

bool ScanPlan::AnyHole() const {
    return std::any_of(pieces.begin(), pieces.end(), [](const ScanPiece& p) { return p.throughHole; });
}

ScanPlan PlanScan(const ScanRange& range, int64_t blockBytes, const std::atomic<bool>& cancel) {
    ScanPlan plan;
    const FileHoles* holes = range.holes;
    if (!holes || !holes->Any() || holes->FileSize() < range.end) {
        AddBlocks(range.begin, range.end, blockBytes, plan.pieces);
        return plan;
    }
    for (int64_t at = range.begin; at < range.end;) {
        if (cancel.load(std::memory_order_relaxed)) return plan.cancelled = true, plan;
        const int64_t hole = holes->HoleFrom(at);
        if (hole >= range.end) {
            AddBlocks(at, range.end, blockBytes, plan.pieces);
            break;
        }
        // `at` is a line start, so the line holding the hole starts at or after it.
        const int64_t lineStart = std::max(at, LineStartBefore(range.fd, *holes, hole, plan.error));
        const int64_t lineEnd = std::min(range.end, LineEndFrom(range.fd, *holes, hole, plan.error));
        if (plan.error) return plan;
        AddBlocks(at, lineStart, blockBytes, plan.pieces);
        plan.pieces.push_back({lineStart, lineEnd, lineStart, lineEnd, true});
        // Further holes in the same line are passed over with it.
        at = lineEnd;
    }
    return plan;
}

}  // namespace logscan
