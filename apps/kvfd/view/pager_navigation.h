// The navigation of pagers, as in less: a count typed before a key (N% goes
// N percent into the file, Ng and NG to line N, Nj and Nk N lines), half
// pages, and marks (a letter for a line). Marks are lines, not offsets: a
// reload keeps them as they are, and a mark past the end of a truncated file
// goes to its last page. Opening another file forgets them.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "document.h"
#include "status_note.h"

class PagerNavigation {
public:
    // ---- The count ---------------------------------------------------------
    void Digit(int digit);
    bool Counting() const { return count_.has_value(); }
    // The count typed so far, forgotten once taken.
    std::optional<int64_t> TakeCount() { return std::exchange(count_, std::nullopt); }

    // ---- Moves; each takes the count ----------------------------------------
    StatusNote Percent(Document& doc);
    // Line N of the count, or `withoutCount` (1 or past the end) when none.
    StatusNote GoTo(Document& doc, int64_t withoutCount);
    // G: the line of the count, else the end (of the whole file, counted or not).
    StatusNote GoToEnd(Document& doc);
    // `direction` lines (times the count) down, or up when negative.
    StatusNote Lines(Document& doc, int direction);
    StatusNote HalfPage(Document& doc, int direction);

    // ---- Marks -------------------------------------------------------------
    static bool IsMarkName(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    StatusNote SetMark(Document& doc, char name);
    StatusNote GoToMark(Document& doc, char name);
    void ForgetMarks() { marks_.fill(0); }
    // The marked lines, ascending, each once: what an overview of the file draws.
    std::vector<int64_t> MarkedLines() const;

private:
    static constexpr size_t kMarks = 52;
    static size_t Slot(char name);
    void MoveTop(Document& doc, int64_t delta);

    std::optional<int64_t> count_;
    std::array<int64_t, kMarks> marks_{};  // 0: not set
};
