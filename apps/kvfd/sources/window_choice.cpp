#include "window_choice.h"

#include <algorithm>

#include "line_index.h"
#include "line_scan.h"

namespace kvfd::sources {
namespace {

// How far back a start is looked for when the index has not got there.
constexpr uint64_t kReadBackBytes = uint64_t(4) << 20;
// How far on one is looked for (data only: holes are skipped).
constexpr uint64_t kReadOnBytes = uint64_t(64) << 20;

std::optional<uint64_t> LineStartFor(int fd, const LineIndex* index, uint64_t offset, uint64_t limit) {
    if (index) {
        if (const auto line = index->LineOf(offset)) {
            const auto start = index->LineStart(*line);
            if (start && offset - *start <= limit) return start;
            if (start) return std::nullopt;
        }
    }
    return LineStartWithin(fd, offset, std::min(limit, kReadBackBytes));
}

}  // namespace

WindowSpan ChooseWindow(int fd, const LineIndex* index, uint64_t fileSize, uint64_t wanted, uint64_t span) {
    if (fileSize <= std::min(span, kLargestControlFile)) return {0, fileSize, true};
    wanted = std::min(wanted, fileSize);
    const uint64_t centred = std::min(wanted > span / 2 ? wanted - span / 2 : 0, fileSize - span);
    if (centred == fileSize - span) {
        // Near the end the window reaches it: its start moves on, not back.
        const uint64_t limit = std::min(wanted - centred, kReadBackBytes);
        const uint64_t start = NextLineStartWithin(fd, centred, limit).value_or(centred);
        return {start, fileSize - start, true};
    }
    // The start may move back while wanted stays in the window's first three quarters.
    const uint64_t reach = span / 4 * 3;
    const uint64_t limit = wanted - centred < reach ? reach - (wanted - centred) : 0;
    uint64_t start = 0;
    if (centred > 0) {
        // Else the first line start after it, if that comes before wanted.
        const auto back = LineStartFor(fd, index, centred, limit);
        const auto on = back ? back : NextLineStartWithin(fd, centred, std::min(wanted - centred, kReadOnBytes));
        start = on.value_or(centred);
    }
    const uint64_t length = std::min(span, fileSize - start);
    return {start, length, start + length == fileSize};
}

bool NearWindowEdge(const WindowSpan& window, uint64_t fileSize, uint64_t first, uint64_t last) {
    const uint64_t margin = std::max<uint64_t>(1, window.length / 8);
    const bool moreBefore = window.start > 0 && first < margin;
    const bool moreAfter = window.start + window.length < fileSize && last + margin > window.length;
    return moreBefore || moreAfter;
}

}  // namespace kvfd::sources
