// The text of the lines a control shows, read for the viewer's decorations:
// from the top line's offset, as many lines as there are rows, read in
// pieces so that short lines cost little and long ones a bounded amount.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ShownLine {
    int64_t offset = 0;     // of its first byte in the file
    std::string_view text;  // without '\n' and a '\r' before it; cut at kLongestShownLine
};

// Past this a line's matches are not decorated.
constexpr size_t kLongestShownLine = size_t(64) << 10;

class ShownLines {
public:
    // False when the file cannot be read; `end` is the bytes the control shows.
    bool Read(const std::string& path, int64_t topOffset, int64_t end, int rows);
    std::span<const ShownLine> Lines() const { return lines_; }

private:
    std::string bytes_;
    std::vector<ShownLine> lines_;
};
