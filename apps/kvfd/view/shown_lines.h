// The lines a control shows, read one at a time for the viewer's
// decorations: a line's text (cut at kLongestShownLine) and where the next
// one starts, in pieces that grow with the line, so that a short line costs
// one small read and a long one a bounded amount.
#pragma once
#include <cstdint>
#include <string>

// Past this a line's matches are not decorated.
constexpr size_t kLongestShownLine = size_t(64) << 10;

struct ShownLine {
    std::string text;   // without '\n' and a '\r' before it
    int64_t next = -1;  // where the next line starts; -1: past what a line may cost, unknown
};

// The line at `offset` of the file open as `fd`, whose shown bytes end at
// `end`; false when the read failed.
bool ReadShownLine(int fd, int64_t offset, int64_t end, ShownLine& line);
