/*
 * Reads a line in pieces doubling from 4 KiB to 256 KiB until a newline, the shown end or the 4
 * MiB limit; the text stops growing at kLongestShownLine while the scan goes on for the next
 * line's start.
 */
#include "shown_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kFirstPiece = size_t(4) << 10, kLargestPiece = size_t(256) << 10;
// What finding the end of one line may cost at most.
constexpr int64_t kMostLineBytes = int64_t(4) << 20;

}  // namespace

bool ReadShownLine(int fd, int64_t offset, int64_t end, ShownLine& line) {
    line.text.clear();
    line.next = -1;
    thread_local std::vector<char> piece;
    int64_t scanned = 0;
    for (size_t size = kFirstPiece; offset < end; size = std::min(size * 2, kLargestPiece)) {
        // Leaves next at -1. Checked only between reads, so with full pieces the scan ends at 4348
        // KiB (252 + 16 * 256).
        if (scanned >= kMostLineBytes) return true;
        piece.resize(size_t(std::min<int64_t>(int64_t(size), end - offset)));
        const ssize_t got = ::pread(fd, piece.data(), piece.size(), off_t(offset));
        if (got <= 0) return false;
        const void* feed = std::memchr(piece.data(), '\n', size_t(got));
        const size_t take = feed ? size_t(static_cast<const char*>(feed) - piece.data()) : size_t(got);
        // Past the cut only the line's end is looked for.
        const size_t room = kLongestShownLine > line.text.size() ? kLongestShownLine - line.text.size() : 0;
        line.text.append(piece.data(), std::min(take, room));
        offset += int64_t(take);
        scanned += int64_t(take);
        if (feed) {
            line.next = offset + 1;
            break;
        }
    }
    if (offset >= end && line.next < 0) line.next = end;
    // In a line that was cut, a '\r' at the cut is content and not part of the line's ending, so
    // it stays.
    const bool whole = size_t(scanned) == line.text.size();
    if (whole && !line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    return true;
}
