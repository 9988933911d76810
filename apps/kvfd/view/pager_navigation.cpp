/*
 * Turns typed counts and mark letters into moves of the Document's view. Digits gather in count_
 * until a move takes and clears it, so a count serves one key; setting or going to a mark drops
 * it. Marks are line numbers in a fixed array where 0 means unset, so a stored line must be at
 * least 1.
 */
#include "pager_navigation.h"

#include <algorithm>
#include <string>

namespace {

// More digits than any line number of the control has.
constexpr int64_t kCountLimit = int64_t(1) << 40;

std::string MarkText(char name) { return std::string("mark '") + name + "'"; }

}  // namespace

// The cap is applied after each digit, so the next multiplication by 10 stays far inside int64_t;
// typing 1, 2, 0 gives 1, 12, 120.
void PagerNavigation::Digit(int digit) { count_ = std::min(count_.value_or(0) * 10 + digit, kCountLimit); }

StatusNote PagerNavigation::Percent(Document& doc) {
    const int64_t percent = std::min<int64_t>(TakeCount().value_or(0), 100);
    // All of it is the end, shown as G shows it.
    if (percent == 100) {
        doc.ShowEnd();
    } else if (doc.Windowed()) {
        // A byte position: reached at once, counted or not.
        doc.ShowOffset(doc.FileSize() / 100 * uint64_t(percent), std::to_string(percent) + "%");
    } else {
        doc.ShowLine(std::max<int64_t>(1, percent * doc.Number("TotalLines") / 100));
    }
    return StatusNote::Keep();
}

StatusNote PagerNavigation::GoTo(Document& doc, int64_t withoutCount) {
    doc.ShowLine(TakeCount().value_or(withoutCount));
    return StatusNote::Keep();
}

StatusNote PagerNavigation::GoToEnd(Document& doc) {
    if (const std::optional<int64_t> line = TakeCount()) return doc.ShowLine(*line);
    doc.ShowEnd();
    return StatusNote::Keep();
}

StatusNote PagerNavigation::Lines(Document& doc, int direction) {
    MoveTop(doc, direction * TakeCount().value_or(1));
    return StatusNote::Keep();
}

StatusNote PagerNavigation::HalfPage(Document& doc, int direction) {
    const int64_t half = std::max<int32_t>(doc.VisibleRows() / 2, 1);
    MoveTop(doc, direction * half * TakeCount().value_or(1));
    return StatusNote::Keep();
}

// Within the first line and the last page, as the control's own keys keep it.
void PagerNavigation::MoveTop(Document& doc, int64_t delta) {
    if (doc.Number("TotalLines") <= 0) return;
    // std::clamp needs its bounds in order, so LastPageTop() has to be at least 1 here.
    const int64_t top = std::clamp<int64_t>(doc.Number("TopLineNumber") + delta, 1, doc.LastPageTop());
    if (top != doc.Number("TopLineNumber")) doc.Set("TopLineNumber", int32_t(top), "Move the view");
}

// 'a' to 'z' take slots 0 to 25 and 'A' to 'Z' 26 to 51, so 'C' is 2 + 26 = 28. Callers check
// IsMarkName first, since another character could index outside marks_.
size_t PagerNavigation::Slot(char name) { return name >= 'a' ? size_t(name - 'a') : size_t(name - 'A' + 26); }

StatusNote PagerNavigation::SetMark(Document& doc, char name) {
    count_.reset();
    if (!IsMarkName(name)) return StatusNote::Beep("a mark is a letter");
    const int64_t line = std::max<int64_t>(doc.TopLine(), 1);
    marks_[Slot(name)] = line;
    return StatusNote::Say(MarkText(name) + " set at line " + std::to_string(line));
}

StatusNote PagerNavigation::GoToMark(Document& doc, char name) {
    count_.reset();
    if (!IsMarkName(name)) return StatusNote::Beep("a mark is a letter");
    const int64_t line = marks_[Slot(name)];
    if (line == 0) return StatusNote::Beep(MarkText(name) + " is not set");
    doc.ShowLine(line);
    if (doc.LinesCounted() && line > doc.FileLines())
        return StatusNote::Say(MarkText(name) + " was line " + std::to_string(line) + ": past the end");
    return StatusNote::Say("");
}

std::vector<int64_t> PagerNavigation::MarkedLines() const {
    std::vector<int64_t> lines;
    for (const int64_t line : marks_)
        if (line != 0) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    // std::unique drops only adjacent repeats, so the sort has to come first.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}
