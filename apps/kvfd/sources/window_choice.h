// Which part of a large file the control is given: a window of at most
// ~1.9 GiB (its offsets are 32-bit) that starts on a line start and is
// moved as the view nears its edges.
#pragma once
#include <cstdint>

namespace kvfd::sources {

class LineIndex;

constexpr uint64_t kLargestControlFile = 0x7FFFFFFF;
constexpr uint64_t kLargestWindow = uint64_t(1945) << 20;  // ~1.9 GiB, room for a file that grows

struct WindowSpan {
    uint64_t start = 0;
    uint64_t length = 0;
    bool toEnd = false;  // reaches the file's end: follows it as it grows
    bool operator==(const WindowSpan&) const = default;
};

// The window for a view at byte `wanted` of a file of `fileSize` bytes: the
// whole file when the control can hold it; else `span` bytes around wanted,
// starting on the start of a line (from the index where it has counted
// that far, else found by reading back; near the end, the first line start
// in the last span, so that the window reaches the end). When the line
// there starts so far back that wanted would fall in the window's last
// quarter, the window starts at the next line start before wanted; a line
// longer than that is shown in pieces: the window then starts inside it.
WindowSpan ChooseWindow(int fd, const LineIndex* index, uint64_t fileSize, uint64_t wanted,
                        uint64_t span = kLargestWindow);

// Whether a view of [first, last) within the window comes within an eighth
// of the span of an edge the file goes on past.
bool NearWindowEdge(const WindowSpan& window, uint64_t fileSize, uint64_t first, uint64_t last);

}  // namespace kvfd::sources
