// The status line as a function of plain facts.
#include <gtest/gtest.h>

#include <functional>

#include "status_line.h"

namespace {

// Checks the status line's text from hand-filled facts, with no window or file involved. One
// helper builds the facts of a loaded, unchanged file, another returns a copy of some facts with a
// few fields altered, and a table pairs each result with the exact line expected. The test then
// runs StatusLine over the table row by row. Rows share no mutable state, so their order doesn't
// matter.
StatusFacts Shown(int32_t top, int32_t rows, int32_t total, int32_t bytes) {
    StatusFacts f;
    // Both flags are needed for the line counts to appear: a named file that isn't loaded reads
    // "No file".
    f.fileNamed = f.loaded = true;
    f.topLine = top;
    f.visibleRows = rows;
    // The last line shown is capped here: top 490 with 20 rows would reach 509, but the text says
    // 490-500. The percentage follows that last line, so 20 of 500 gives 4%.
    f.totalLines = total;
    f.totalBytes = bytes;
    // Equal sizes mean nothing has grown; a case that sets sizeNow to 10400 against 10000 loaded
    // expects "grown by 400 bytes".
    f.loadedSize = f.sizeNow = bytes;
    return f;
}

// Takes the facts by value, so a change made for one case can't leak into the shared view that
// other cases start from.
StatusFacts With(StatusFacts f, const std::function<void(StatusFacts&)>& change) {
    change(f);
    return f;
}

// Selection cases turn on selStart: at 400 it equals hitStart and hitLine 21 is named, at 40 it
// doesn't and lineNumber 3 is.
TEST(StatusLine, SaysWhatTheFactsAre) {
    const StatusFacts view = Shown(1, 20, 500, 10000);
    struct Case {
        const char* what;
        StatusFacts facts;
        // Compared whole, so the separators and the order of the parts are checked too.
        std::string line;
    } cases[] = {
        {"a question is all there is", With(view, [](StatusFacts& f) { f.prompt = "Go to line: 4_"; f.message = "found"; }),
         "Go to line: 4_"},
        {"nothing named yet", StatusFacts{}, "No file: drop one on the window or press Ctrl+O"},
        {"a file that did not load",
         With(StatusFacts{}, [](StatusFacts& f) { f.fileNamed = true; f.message = "cannot open 'x'"; }),
         "No file | cannot open 'x'"},
        {"an empty file", Shown(1, 20, 0, 0), "Empty file"},
        {"the first page", view, "Lines 1-20 of 500 (4%) | 10000 bytes"},
        {"searches that match case", With(view, [](StatusFacts& f) { f.matchCase = true; f.message = "found"; }),
         "Lines 1-20 of 500 (4%) | 10000 bytes | Match case | found"},
        {"no top line yet counts as the first", Shown(0, 20, 500, 10000), "Lines 1-20 of 500 (4%) | 10000 bytes"},
        {"the last page stops at the last line", Shown(490, 20, 500, 10000), "Lines 490-500 of 500 (100%) | 10000 bytes"},
        {"no whole row shows the top line", Shown(7, 0, 500, 10000), "Lines 7-7 of 500 (1%) | 10000 bytes"},
        {"a selection names LineNumber",
         With(view, [](StatusFacts& f) { f.selStart = 40; f.selLength = 60; f.lineNumber = 3; }),
         "Lines 1-20 of 500 (4%) | 10000 bytes | Selection: line 3, 60 bytes"},
        {"a search hit names its own line",
         With(view, [](StatusFacts& f) { f.selStart = 400; f.selLength = 6; f.lineNumber = 3; f.hitStart = 400; f.hitLine = 21; }),
         "Lines 1-20 of 500 (4%) | 10000 bytes | Selection: line 21, 6 bytes"},
        {"an older hit does not",
         With(view, [](StatusFacts& f) { f.selStart = 40; f.selLength = 6; f.lineNumber = 3; f.hitStart = 400; f.hitLine = 21; }),
         "Lines 1-20 of 500 (4%) | 10000 bytes | Selection: line 3, 6 bytes"},
        {"growth offers a reload",
         With(view, [](StatusFacts& f) { f.change = FileChange::Grown; f.sizeNow = 10400; }),
         "Lines 1-20 of 500 (4%) | 10000 bytes | file has grown by 400 bytes: F5 reloads, F follows"},
        {"following, growth is no news",
         With(view, [](StatusFacts& f) { f.following = true; f.change = FileChange::Grown; f.sizeNow = 10400; }),
         "Lines 1-20 of 500 (4%) | 10000 bytes | Following"},
        {"a truncation", With(view, [](StatusFacts& f) { f.change = FileChange::Shrunk; f.sizeNow = 0; }),
         "Lines 1-20 of 500 (4%) | 10000 bytes | file was truncated to 0 bytes: F5 reloads"},
        {"a rotation", With(view, [](StatusFacts& f) { f.change = FileChange::Replaced; }),
         "Lines 1-20 of 500 (4%) | 10000 bytes | file was replaced: F5 reloads"},
        {"a rewrite", With(view, [](StatusFacts& f) { f.change = FileChange::Rewritten; }),
         "Lines 1-20 of 500 (4%) | 10000 bytes | file was changed: F5 reloads"},
        {"gone while following",
         With(view, [](StatusFacts& f) { f.following = true; f.change = FileChange::Gone; }),
         "Lines 1-20 of 500 (4%) | 10000 bytes | Following | file is gone: waiting for it"},
        {"the outcome comes last",
         With(view, [](StatusFacts& f) { f.change = FileChange::Gone; f.message = "\"x\" not found"; }),
         "Lines 1-20 of 500 (4%) | 10000 bytes | file is gone | \"x\" not found"},
        {"appeared", With(StatusFacts{}, [](StatusFacts& f) { f.fileNamed = true; f.change = FileChange::Appeared; }),
         "No file | file now exists: F5 loads it"},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the label tells which one failed.
    for (const Case& c : cases) EXPECT_EQ(StatusLine(c.facts), c.line) << c.what;
}

}  // namespace
