#include "text_wrap.h"

#include <algorithm>

#include "cp1252_utf8.h"

namespace {

constexpr std::string_view kEllipsis = "...";

// The longest start of `rest` that fits; at least one character.
size_t FittingLength(std::string_view rest, int width, const MeasureText& measure) {
    size_t low = 1, high = rest.size();  // measure is monotone in the length
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (measure(rest.substr(0, mid)) <= width) low = mid;
        else high = mid - 1;
    }
    return low;
}

// Where the row that starts `rest` ends: at the last blank that fits, else
// inside the word.
size_t BreakAt(std::string_view rest, int width, const MeasureText& measure) {
    if (measure(rest) <= width) return rest.size();
    const size_t fits = FittingLength(rest, width, measure);
    if (rest[fits] == ' ') return fits;
    const size_t blank = rest.substr(0, fits).rfind(' ');
    if (blank != std::string_view::npos && blank > 0) return blank;
    // Inside a word: not inside a UTF-8 character (in ANSI text this only breaks earlier).
    size_t end = fits;
    while (end > 1 && IsUtf8Continuation(rest[end])) --end;
    return end;
}

void MarkCut(std::string* row, int width, const MeasureText& measure) {
    while (!row->empty() && measure(*row + std::string(kEllipsis)) > width) row->pop_back();
    *row += kEllipsis;
}

}  // namespace

std::vector<std::string> WrapText(std::string_view text, int width, size_t maxRows, const MeasureText& measure) {
    maxRows = std::max<size_t>(maxRows, 1);
    std::vector<std::string> rows;
    std::string_view rest = text;
    while (!rest.empty()) {
        if (rows.size() == maxRows) {
            MarkCut(&rows.back(), width, measure);
            break;
        }
        const size_t end = BreakAt(rest, width, measure);
        rows.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    if (rows.empty()) rows.emplace_back();
    return rows;
}
