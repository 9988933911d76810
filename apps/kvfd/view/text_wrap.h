// Breaking a status text into rows that fit a width, so that nothing of a
// long message is cut off at the window edge.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Width of a piece of text, in the same unit as `width`.
using MeasureText = std::function<int(std::string_view)>;

// Rows broken after blanks where possible, inside a word where not; never
// empty. Blanks at a break are dropped. More than `maxRows` rows: the last
// one ends with "..." to show that the rest was left out.
std::vector<std::string> WrapText(std::string_view text, int width, size_t maxRows, const MeasureText& measure);
