// Reads the lines that start inside one block of a file range: the bytes
// from the first line start in the block to the end of the last line that
// starts in it, however far past the block that line reaches.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace logscan {

struct OwnedLines {
    std::string bytes;   // what was read; the owned lines start at `start`
    size_t start = 0;
    int64_t offset = 0;  // file offset of the first owned line; -1 when none starts in the block
    int error = 0;
    // Whole lines; the last lacks '\n' only at the range's end.
    std::string_view Lines() const { return std::string_view(bytes).substr(start); }
};

// The lines starting in [blockBegin, blockEnd), a block of [rangeBegin,
// rangeEnd) whose rangeBegin is a line start. With `leavePartialLine` a last
// line of the range without '\n' is left out.
OwnedLines ReadOwnedLines(int fd, int64_t rangeBegin, int64_t rangeEnd, int64_t blockBegin, int64_t blockEnd,
                          bool leavePartialLine);

}  // namespace logscan
