// Highlighting in the viewer, read back from the screen: the matches of the
// current pattern on their glyph cells, the tint of an ERROR line over its
// text, and nothing elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "kv16/gdi.h"
#include "sparse_blocks.h"
#include "viewer_session.h"

namespace {

using namespace viewer_session;

// The frame the viewer gives its control: bevel 2, a border, and the text margin.
constexpr int kTextInset = 2 + 1 + 5;

class ViewerHighlight : public ViewerSession {
protected:
    // No rules file of the user's.
    void SetUp() override {
        ViewerSession::SetUp();
        setenv("XDG_CONFIG_HOME", "/nonexistent/kvfd-test", 1);
    }

    void Measure() { Measure(program_->Display()->Window()); }
    void Measure(HWND control) {
        const HDC dc = GetDC(control);
        const HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessage(control, WM_GETFONT, 0, 0)));
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(control, dc);
        column_ = tm.tmAveCharWidth;
        row_ = tm.tmHeight + tm.tmExternalLeading;
        POINT origin{0, 0};
        ClientToScreen(control, &origin);
        left_ = origin.x + kTextInset;
        top_ = origin.y + kTextInset;
    }
    // The overview strip after a search for `pattern`: where it lies on screen, and its match colour.
    struct Strip {
        HWND window;
        RECT client;
        POINT origin;
        uint32_t mark;
    };
    Strip SearchAndLookAtTheStrip(const char* pattern) {
        Type(pattern);
        Press(VK_RETURN);
        Pump();
        Strip strip{program_->OverviewWindow(), {}, {0, 0}, Pixel(kOverviewMatchColour)};
        GetClientRect(strip.window, &strip.client);
        ClientToScreen(strip.window, &strip.origin);
        return strip;
    }
    uint32_t Pixel(int x, int y) const {
        const ScreenView s = GetScreen();
        return s.pixels[size_t(y) * size_t(s.width) + size_t(x)];
    }
    // How many pixels of the cells [fromColumn, toColumn) of the row have `colour`.
    int CountInCells(int rowIndex, int fromColumn, int toColumn, uint32_t colour) const {
        int n = 0;
        for (int y = top_ + rowIndex * row_; y < top_ + (rowIndex + 1) * row_; ++y)
            for (int x = left_ + fromColumn * column_; x < left_ + toColumn * column_; ++x) n += Pixel(x, y) == colour;
        return n;
    }
    static uint32_t Pixel(logscan::Rgb c) { return (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue; }

    int column_ = 0, row_ = 0, left_ = 0, top_ = 0;
};

TEST_F(ViewerHighlight, MatchesSitOnTheirCellsAndAnErrorLineIsTinted) {
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("marks.log", "plain line\n"
                                                         "xx needle yy needle\n"
                                                         "ERROR went wrong\n"
                                                         "last line\n")));
    Type("/needle");
    Press(VK_RETURN);
    Pump();
    ASSERT_EQ(Number("SelStart"), 11 + 3) << "the first match is the selection";
    ASSERT_EQ(Number("TopLineNumber"), 1);
    Measure();
    const uint32_t background = Pixel(left_ + 30 * column_, top_ + row_ / 2);
    const uint32_t match = Pixel(kMatchColour), error = Pixel(logscan::Rgb{0xF8, 0xC8, 0xC4});
    ASSERT_NE(match, background);

    EXPECT_GT(CountInCells(1, 13, 19, match), 6 * column_ * row_ / 3) << "the second needle's cells";
    EXPECT_EQ(CountInCells(1, 9, 13, match), 0) << "\" yy \" is not highlighted";
    EXPECT_EQ(CountInCells(1, 19, 30, match), 0) << "nor past the match";
    EXPECT_EQ(CountInCells(0, 0, 30, match), 0) << "nor another line";
    EXPECT_EQ(CountInCells(1, 3, 9, match), 0) << "the selected needle stays as the control inverted it";
    EXPECT_GT(CountInCells(1, 3, 9, 0x000000), 6 * column_ * row_ / 3) << "on the text colour";

    EXPECT_GT(CountInCells(2, 0, 16, error), 16 * column_ * row_ / 3) << "the ERROR line is tinted over its text";
    EXPECT_EQ(CountInCells(2, 16, 30, error), 0) << "and not past it";
    EXPECT_EQ(CountInCells(3, 0, 30, error), 0);

    // Scrolled a line, the highlights move with their text.
    Press(VK_DOWN);
    Pump();
    ASSERT_EQ(Number("TopLineNumber"), 2);
    EXPECT_GT(CountInCells(0, 13, 19, match), 6 * column_ * row_ / 3);
    EXPECT_GT(CountInCells(1, 0, 16, error), 16 * column_ * row_ / 3);
    EXPECT_EQ(CountInCells(2, 0, 30, error), 0) << "no tint left behind where the ERROR line was";
}

// A tinted line longer than the view is tinted to the right edge, also
// after a scroll sideways (only the bytes up to the edge are drawn again).
TEST_F(ViewerHighlight, ATintedLineLongerThanTheViewIsTintedToItsRightEdge) {
    std::string line = "ERROR";
    for (int n = 0; line.size() < 600; ++n) line += " w\xC3\xB6rd" + std::to_string(n);  // "wörd": two bytes a letter
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("wide.log", line + "\nshort\n")));
    Measure();
    RECT client;
    GetClientRect(program_->Display()->Window(), &client);
    const int columns = (client.right - 2 * kTextInset - 20) / column_;  // short of the scroll bar
    const uint32_t error = Pixel(logscan::Rgb{0xF8, 0xC8, 0xC4});
    ASSERT_GT(columns, 20);
    EXPECT_GT(CountInCells(0, columns - 10, columns, error), 10 * column_ * row_ / 3) << "up to the edge";
    for (int step = 0; step < 3; ++step) Press(VK_RIGHT);
    Pump();
    ASSERT_GT(GetScrollPos(program_->Display()->Window(), SB_HORZ), 0);
    EXPECT_GT(CountInCells(0, 0, 10, error), 10 * column_ * row_ / 3) << "scrolled: from the left edge";
    EXPECT_GT(CountInCells(0, columns - 10, columns, error), 10 * column_ * row_ / 3) << "scrolled: to the right edge";
    EXPECT_EQ(CountInCells(1, 0, columns, error), 0);
}

// --highlight comes before the defaults; a rule that cannot be read is told.
TEST_F(ViewerHighlight, CommandLineRulesComeFirstAndBadOnesAreTold) {
    ViewOptions options;
    options.highlights = {"went=#00ff00", "broken("};
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("rules.log", "ERROR went wrong\nfine\n"), options));
    Measure();
    EXPECT_GT(CountInCells(0, 0, 16, Pixel(logscan::Rgb{0, 255, 0})), 16 * column_ * row_ / 3)
        << "the first rule that matches wins";
    const std::vector<std::string> texts = StatusTexts();
    EXPECT_LT(NextWith(texts, 0, "| highlight rule --highlight 'broken(': "), texts.size());
}

// The overview strip marks where the matches lie in the whole file, and a
// click there shows that part of the file.
TEST_F(ViewerHighlight, TheOverviewShowsWhereMatchesLieAndAClickGoesThere) {
    std::string text;
    for (int n = 1; n <= 2000; ++n) text += "line " + std::to_string(n) + (n == 200 || n == 1800 ? " needle\n" : "\n");
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("overview.log", text)));
    const auto [strip, client, origin, mark] = SearchAndLookAtTheStrip("/needle");
    // The strip's pixel rows that show the match colour.
    std::vector<int> marked;
    for (int y = 0; y < client.bottom; ++y)
        if (Pixel(origin.x + client.right / 2, origin.y + y) == mark) marked.push_back(y);
    ASSERT_FALSE(marked.empty());
    const int at200 = 199 * client.bottom / 2000, at1800 = 1799 * client.bottom / 2000;
    for (int y : marked) EXPECT_TRUE(std::abs(y - at200) <= 2 || std::abs(y - at1800) <= 2) << y;
    EXPECT_TRUE(std::find(marked.begin(), marked.end(), at1800) != marked.end());

    Click(strip, int16_t(client.right / 2), int16_t(at1800));
    Pump();
    const int32_t top = Number("TopLineNumber");
    EXPECT_LE(top, 1800);
    EXPECT_GE(top + VisibleRowsNow(), 1800) << "the clicked part of the file is in view";
}

// Past the holes of a sparse file, each longer than the longest line a scan
// holds, the strip marks the matches where their lines lie.
TEST_F(ViewerHighlight, TheOverviewMarksMatchesPastTheHolesOfASparseFile) {
    using namespace sparse_blocks;
    const std::string path = WriteFile("sparse.log", "");
    // Lines 1, 4 and 7 of 8 hold the needle; 3 and 6 are holes.
    ASSERT_NO_FATAL_FAILURE(PutBlocks(
        path, {Padded("needle first\n"), Padded("\nneedle in the middle\n"), Padded("\nneedle last\n")},
        off_t(150) << 20));
    ASSERT_NO_FATAL_FAILURE(Start(path));
    const auto [strip, client, origin, mark] = SearchAndLookAtTheStrip("/needle");
    const auto middleOf = [&](int line) { return origin.y + ((line - 1) * client.bottom + client.bottom / 2) / 8; };
    for (const int line : {1, 4, 7}) EXPECT_EQ(Pixel(origin.x + client.right / 2, middleOf(line)), mark) << line;
    for (const int line : {3, 6}) EXPECT_NE(Pixel(origin.x + client.right / 2, middleOf(line)), mark) << line;
}

// Marks are drawn in the strip where their lines lie, across its whole
// width in a colour of their own (a match leaves the strip's edges alone);
// they follow a reload that changes the file's length, a new mark shows at
// once, and another file opened has none.
TEST_F(ViewerHighlight, TheOverviewDrawsMarksApartFromMatchesAndKeepsThemInStep) {
    const auto numbered = [](int lines) {
        std::string text;
        for (int n = 1; n <= lines; ++n) text += "line " + std::to_string(n) + (n == 1000 ? " needle\n" : "\n");
        return text;
    };
    const std::string path = WriteFile("marked.log", numbered(2000));
    ASSERT_NO_FATAL_FAILURE(Start(path));
    Type("/needle");
    Press(VK_RETURN);
    Pump();
    Type("500gma1500gmb");
    Pump();
    ASSERT_EQ(program_->MarkedLines(), (std::vector<int64_t>{500, 1500}));
    const HWND strip = program_->OverviewWindow();
    RECT client;
    GetClientRect(strip, &client);
    POINT origin{0, 0};
    ClientToScreen(strip, &origin);
    const uint32_t markColour = Pixel(kOverviewMarkColour), matchColour = Pixel(kOverviewMatchColour);
    ASSERT_NE(markColour, matchColour);
    // The strip's pixel rows with `colour` at column x.
    const auto rowsWith = [&](uint32_t colour, int x) {
        std::vector<int> rows;
        for (int y = 0; y < client.bottom; ++y)
            if (Pixel(origin.x + x, origin.y + y) == colour) rows.push_back(y);
        return rows;
    };
    const auto at = [&](int line, int total) { return (line - 1) * client.bottom / total; };
    const auto markRows = [&](std::initializer_list<int> lines, int total) {
        std::vector<int> rows;
        for (int line : lines) rows.insert(rows.end(), {at(line, total), at(line, total) + 1});
        return rows;
    };
    for (const int x : {0, int(client.right) / 2, int(client.right) - 1})
        EXPECT_EQ(rowsWith(markColour, x), markRows({500, 1500}, 2000)) << "at x " << x;
    EXPECT_EQ(rowsWith(matchColour, client.right / 2), markRows({1000}, 2000)) << "the match, apart from the marks";
    EXPECT_TRUE(rowsWith(matchColour, 0).empty());

    Type("1800gmc");
    Pump();
    EXPECT_EQ(rowsWith(markColour, 0), markRows({500, 1500, 1800}, 2000)) << "a new mark shows at once";

    // Twice the lines after F5: the marks stay on their lines, which lie higher in the strip.
    std::ofstream(path, std::ios::trunc) << numbered(4000);
    Press(VK_F1 + 4);
    Pump();
    ASSERT_EQ(Number("TotalLines"), 4000);
    EXPECT_EQ(rowsWith(markColour, 0), markRows({500, 1500, 1800}, 4000));

    program_->Open(WriteFile("unmarked.log", numbered(2000)));
    Pump();
    EXPECT_TRUE(rowsWith(markColour, 0).empty()) << "another file's strip has no marks";
}

// The results view is highlighted as the main view is, in the rows' text
// alone: a pattern anchored at the line's start marks the line's first
// character, not the row's number, and the tint of an ERROR line starts
// after it too. Of a query, the patterns that chose the line are marked,
// not one under NOT.
// Followed, the rows of whole lines are kept across a reload and only what
// the append touched is read again: the cut last line it completes gets the
// tint its new text asks for, a new line none, and the ERROR line above keeps
// its own; alike when the control holds the whole file, a tail that keeps its
// start, or one the append moved on (a new start).
TEST_F(ViewerHighlight, AFollowedAppendTintsTheLineItCompletesAndOnlyThat) {
    struct Case {
        const char* what;
        uint64_t tail;
        size_t appendedLines;
    };
    for (const Case c : {Case{"whole file", uint64_t(1) << 20, 0}, Case{"tail keeps its start", 4 << 10, 0},
                         Case{"tail moved on", 4 << 10, 400}}) {
        SCOPED_TRACE(c.what);
        std::string text;
        for (int n = 0; n < 300; ++n) text += "plain line " + std::to_string(1000 + n) + "\n";
        const std::string path = WriteFile("followed.log", text + "ERROR first\ncut");
        ViewOptions options;
        options.follow = true;
        options.window.tail = c.tail;
        ASSERT_NO_FATAL_FAILURE(Start(path, options));
        Measure();
        const int rows = VisibleRowsNow();
        const uint32_t error = Pixel(logscan::Rgb{0xF8, 0xC8, 0xC4});
        const int cell = column_ * row_;
        ASSERT_GT(CountInCells(rows - 2, 0, 11, error), 11 * cell / 3) << "ERROR first";
        ASSERT_EQ(CountInCells(rows - 1, 0, 30, error), 0) << "cut";
        {
            std::ofstream out(path, std::ios::app);
            out << " then ERROR\n";
            for (size_t n = 0; n < c.appendedLines; ++n) out << "more plain " << n << "\n";
            out << "plain tail\n";
        }
        Poll();
        ASSERT_NE(Status().find("| Following"), std::string::npos) << Status();
        // Rows from the bottom: "plain tail", the appended lines, "cut then ERROR", "ERROR first".
        const int completed = rows - 2 - int(c.appendedLines);
        for (int row = 0; row < rows; ++row) {
            if (row == completed) {
                EXPECT_GT(CountInCells(row, 0, 14, error), 14 * cell / 3) << "cut then ERROR";
                EXPECT_EQ(CountInCells(row, 14, 30, error), 0);
            } else if (row == completed - 1) {
                EXPECT_GT(CountInCells(row, 0, 11, error), 11 * cell / 3) << "ERROR first";
            } else {
                EXPECT_EQ(CountInCells(row, 0, 30, error), 0) << "row " << row;
            }
        }
        program_->Stop();
        program_.reset();
    }
}

TEST_F(ViewerHighlight, ResultsRowsAreHighlightedInTheirTextNotTheirNumbers) {
    ViewOptions options;
    options.filter = "^E";
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("results.log", "plain line\n"
                                                           "Eat the needle\n"
                                                           "xx Eat\n"
                                                           "ERROR Early\n"
                                                           "plain needle\n"),
                                  options));
    program_->FinishResults();
    Pump();
    ASSERT_NE(program_->Results(), nullptr);
    Measure(program_->Results()->Window());
    const uint32_t match = Pixel(kMatchColour), error = Pixel(logscan::Rgb{0xF8, 0xC8, 0xC4});
    const int cell = column_ * row_;
    // Rows "2: Eat the needle" and "4: ERROR Early": the text starts at column 3.
    EXPECT_GT(CountInCells(0, 3, 4, match), cell / 3) << "the E the pattern found";
    EXPECT_EQ(CountInCells(0, 0, 3, match), 0) << "not the row's number";
    EXPECT_EQ(CountInCells(0, 4, 30, match), 0);
    EXPECT_GT(CountInCells(1, 3, 4, match), cell / 3);
    EXPECT_GT(CountInCells(1, 4, 14, error), 10 * cell / 3) << "the ERROR line's text is tinted";
    EXPECT_EQ(CountInCells(1, 0, 3, error) + CountInCells(1, 0, 3, match), 0) << "its number is not";

    Type("&needle OR NOT plain");
    Press(VK_RETURN);
    Pump();
    program_->FinishResults();
    Pump();
    ASSERT_NE(Status().find("): 4 lines"), std::string::npos) << Status();
    Measure(program_->Results()->Window());  // the status bar took a second row
    // The fourth row is "5: plain needle".
    EXPECT_GT(CountInCells(3, 9, 15, match), 6 * cell / 3) << "needle chose the line";
    EXPECT_EQ(CountInCells(3, 0, 9, match), 0) << "plain is under NOT";
    EXPECT_GT(CountInCells(0, 11, 17, match), 6 * cell / 3) << "2: Eat the needle";
    EXPECT_EQ(CountInCells(1, 0, 30, match), 0) << "3: xx Eat holds no pattern that chose it";
}

}  // namespace
