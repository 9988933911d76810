// The rows of the results view as the viewer reads them back: "  1234: text",
// the line number right-aligned in its room (or wider than it).
#pragma once
#include <cstddef>
#include <string_view>

// Where the line's text starts in a row; 0 for a row of another shape.
inline size_t ResultsRowTextStart(std::string_view row) {
    size_t at = 0;
    while (at < row.size() && row[at] == ' ') ++at;
    const size_t digits = at;
    while (at < row.size() && row[at] >= '0' && row[at] <= '9') ++at;
    return at > digits && row.substr(at, 2) == ": " ? at + 2 : 0;
}
