// Scrolling: pixels moved and strips filled, the scroll-bar mapping, the
// scroll-bar tables with their beeps, TopIndexChange and the reveal step.
#include "display_fixture.h"
#include "kv16/testing.h"

namespace displaytest {
namespace {

constexpr int kInset = 6;
constexpr COLORREF kMarker = 0x00FF00FF;

class ScrollTest : public DisplayTest {
protected:
    // A marker pixel right of every line's text, inside the text area.
    void PutMarker(int x, int y) {
        // Drawn straight into the window, without the control knowing: a marker found at a new
        // place was moved there, since a redraw of the row would have wiped it out.
        const HDC dc = GetDC(Window());
        SetPixel(dc, int16_t(x), int16_t(y), kMarker);
        ReleaseDC(Window(), dc);
    }
    std::pair<int, int> VerticalRange() {
        int16_t low = 0, high = 0;
        GetScrollRange(Window(), SB_VERT, &low, &high);
        return {low, high};
    }
};

struct ViewChange {
    const char* name;
    UINT message;
    UINT code;
    WORD thumb;
};
class ScrollRepaintTest : public ScrollTest, public ::testing::WithParamInterface<std::tuple<ViewChange, int>> {};

// Moving the old pixels and filling the uncovered strip must give exactly
// what a full repaint of the new view gives, for every frame kind whose
// strip fill is plain (the chiseled kind grooves its strips). A bevel makes
// the text area start off the font's grid, and the frame painter's corner
// pixels of kind 3 sit just outside the strip it fills; a fill unlike the
// window's background brush makes them show.
TEST_P(ScrollRepaintTest, ResultEqualsAFullRepaintOfTheSameView) {
    const auto& [c, kind] = GetParam();
    // The extra 4 pixels make up for the bevel of 2 at the top and bottom, so ten rows still fit.
    ASSERT_TRUE(Show(NumberedLines(100), 300, HeightForRows(10, true) + 4,
                     {{"ScrollBars", kvhost::Value(3)},
                      {"BevelStyle", kvhost::Value(kind)},
                      {"BevelSize", kvhost::Value(2)},
                      {"FillColor", kvhost::Value(int32_t(0x00C0C0C0))}}));
    VScroll(SB_THUMBPOSITION, 20);
    HScroll(SB_THUMBPOSITION, 2);
    SendMessage(Window(), c.message, c.code, LPARAM(MAKELONG(c.thumb, 0)));
    Host().Pump();
    // This copy must be taken before FullRepaint, which would overwrite errors left by scrolling.
    const Snapshot scrolled = Client();
    FullRepaint();
    const Snapshot repainted = Client();
    ASSERT_EQ(repainted.pixels.size(), scrolled.pixels.size());
    for (int y = 0; y < scrolled.height; ++y)
        for (int x = 0; x < scrolled.width; ++x)
            ASSERT_EQ(scrolled.At(x, y), repainted.At(x, y))
                << c.name << ", BevelStyle " << kind << ": first difference at (" << x << "," << y << ")";
}

INSTANTIATE_TEST_SUITE_P(Moves, ScrollRepaintTest,
                         ::testing::Combine(::testing::Values(ViewChange{"line down", WM_VSCROLL, SB_LINEDOWN, 0},
                                                             ViewChange{"line up", WM_VSCROLL, SB_LINEUP, 0},
                                                             ViewChange{"page down", WM_VSCROLL, SB_PAGEDOWN, 0},
                                                             ViewChange{"page up", WM_VSCROLL, SB_PAGEUP, 0},
                                                             ViewChange{"thumb 3 lines", WM_VSCROLL, SB_THUMBTRACK, 23},
                                                             ViewChange{"thumb 3 lines up", WM_VSCROLL, SB_THUMBTRACK, 17},
                                                             ViewChange{"thumb far", WM_VSCROLL, SB_THUMBTRACK, 70},
                                                             ViewChange{"column right", WM_HSCROLL, SB_LINERIGHT, 0},
                                                             ViewChange{"column left", WM_HSCROLL, SB_LINELEFT, 0},
                                                             ViewChange{"page right", WM_HSCROLL, SB_PAGERIGHT, 0},
                                                             ViewChange{"thumb right", WM_HSCROLL, SB_THUMBTRACK, 5}),
                                           ::testing::Values(0, 1, 3, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<ViewChange, int>>& info) {
                             // googletest accepts only letters, digits and underscores in these
                             // names, so the spaces are replaced: "line down" with kind 3 becomes
                             // line_down_kind3.
                             std::string name = std::get<0>(info.param).name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name + "_kind" + std::to_string(std::get<1>(info.param));
                         });

TEST_F(ScrollTest, OneLineDownMovesThePixelsUpByOneLineHeight) {
    ASSERT_TRUE(Show(NumberedLines(100), 300, HeightForRows(10)));
    const int lh = FontMetrics().lineHeight;
    // One pixel down in row 3, counted from 0; after the scroll the marker is expected in row 2,
    // and its old place holds pixels that came from row 4.
    const int x = 280, y = kInset + 3 * lh + 1;
    PutMarker(x, y);
    VScroll(SB_LINEDOWN);
    EXPECT_EQ(Record().TopLineNumber, 2);
    EXPECT_EQ(Pixel(x, y - lh), kMarker);
    EXPECT_NE(Pixel(x, y), kMarker);
}

TEST_F(ScrollTest, JumpBeyondTheViewMovesNothingAndFillsTheWholeArea) {
    ASSERT_TRUE(Show(NumberedLines(100), 300, HeightForRows(10)));
    const int lh = FontMetrics().lineHeight;
    PutMarker(280, kInset + 9 * lh + 1);
    VScroll(SB_THUMBTRACK, 50);
    EXPECT_EQ(Record().TopLineNumber, 50);
    const Snapshot all = Client();
    EXPECT_EQ(std::count(all.pixels.begin(), all.pixels.end(), kMarker), 0);
}

TEST_F(ScrollTest, OneColumnRightMovesThePixelsLeftByOneColumnWidth) {
    ASSERT_TRUE(Show(NumberedLines(100), 300, HeightForRows(10)));
    const int cw = FontMetrics().columnWidth;
    const int x = 280, y = kInset + 2;
    PutMarker(x, y);
    HScroll(SB_LINERIGHT);
    EXPECT_EQ(Record().HScrollPos, 1);
    EXPECT_EQ(Pixel(x - cw, y), kMarker);
}

// The scroll bar works in 16-bit positions; rangeHigh is its expected upper end and topForThumb
// the line that a thumb at the given position must bring to the top.
struct MappingCase {
    int lines;
    int minLine, maxLine;  // 0: left as the load set them
    int rangeHigh;
    WORD thumb;
    LONG topForThumb;
};
class ThumbMappingTest : public ScrollTest, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(ThumbMappingTest, RangeAndThumbFollowTheScale) {
    const MappingCase& c = GetParam();
    ASSERT_TRUE(Show(std::string(size_t(c.lines), '\n'), 300, HeightForRows(10), {{"ScrollBars", kvhost::Value(2)}}));
    if (c.minLine) {
        ASSERT_TRUE(Set("MinLine", c.minLine).Ok());
    }
    if (c.maxLine) {
        ASSERT_TRUE(Set("MaxLine", c.maxLine).Ok());
    }
    Host().Pump();
    EXPECT_EQ(VerticalRange(), std::make_pair(1, c.rangeHigh));
    VScroll(SB_THUMBPOSITION, c.thumb);
    EXPECT_EQ(Record().TopLineNumber, c.topForThumb);
    EXPECT_EQ(GetScrollPos(Window(), SB_VERT), c.thumb);
}

INSTANTIATE_TEST_SUITE_P(Files, ThumbMappingTest,
                         ::testing::Values(MappingCase{100, 0, 0, 100, 100, 100},
                                           MappingCase{32766, 0, 0, 32766, 32766, 32766},
                                           MappingCase{32767, 0, 0, 16383, 5, 10},
                                           MappingCase{200, 50, 149, 100, 1, 50}));

TEST_F(ScrollTest, TopLineSetsTheThumbThroughTheScale) {
    ASSERT_TRUE(Show(std::string(32767, '\n'), 300, HeightForRows(10), {{"ScrollBars", kvhost::Value(2)}}));
    ASSERT_TRUE(Set("TopLineNumber", 11).Ok());
    EXPECT_EQ(GetScrollPos(Window(), SB_VERT), 5);
}

TEST_F(ScrollTest, LimitsRestoredGiveTheWholeRangeAgain) {
    ASSERT_TRUE(Show(std::string(200, '\n'), 300, HeightForRows(10), {{"ScrollBars", kvhost::Value(2)}}));
    ASSERT_TRUE(Set("MinLine", 50).Ok());
    ASSERT_TRUE(Set("MaxLine", 149).Ok());
    ASSERT_EQ(VerticalRange(), std::make_pair(1, 100));
    ASSERT_TRUE(Set("MaxLine", 0).Ok());
    ASSERT_TRUE(Set("MinLine", 1).Ok());
    EXPECT_EQ(VerticalRange(), std::make_pair(1, 200));
    VScroll(SB_THUMBPOSITION, 200);
    EXPECT_EQ(Record().TopLineNumber, 200);
}

struct BarCase {
    const char* name;
    UINT message;
    LONG start;  // top line, or column for the horizontal bar
    UINT code;
    WORD thumb;
    LONG expected;
    unsigned beeps;
};
class ScrollBarTableTest : public ScrollTest, public ::testing::WithParamInterface<BarCase> {};

// 30 lines, 10 rows, MinLine 1 and LastLine 30.
TEST_P(ScrollBarTableTest, ViewBeepsAndThumb) {
    const BarCase& c = GetParam();
    ASSERT_TRUE(Show(NumberedLines(30), 300, HeightForRows(10, true), {{"ScrollBars", kvhost::Value(3)}}));
    ASSERT_EQ(Record().VisibleLines, 10);
    const bool vertical = c.message == WM_VSCROLL;
    // The start is reached through the same bar, and the beep counter is read only afterwards, so
    // what this step does is not counted.
    SendMessage(Window(), c.message, SB_THUMBPOSITION, LPARAM(MAKELONG(WORD(c.start), 0)));
    Host().Pump();
    const unsigned beepsBefore = BeepCount();
    SendMessage(Window(), c.message, c.code, LPARAM(MAKELONG(c.thumb, 0)));
    Host().Pump();
    const ControlRecord r = Record();
    EXPECT_EQ(vertical ? r.TopLineNumber : LONG(r.HScrollPos), c.expected) << c.name;
    EXPECT_EQ(BeepCount() - beepsBefore, c.beeps) << c.name;
    // With 30 lines and MinLine 1 a step is one line, so position and line number agree; for the
    // horizontal bar the position is the column.
    EXPECT_EQ(GetScrollPos(Window(), vertical ? SB_VERT : SB_HORZ), c.expected) << c.name;
}

// Paging stops at the limits but beeps differently: page up from 4 stops at 1 silently, page down
// from 27 stops at 30 with a beep. One page is ten lines or ten columns. Column positions have no
// such stop at the longest line, as 400 shows.
INSTANTIATE_TEST_SUITE_P(
    Codes, ScrollBarTableTest,
    ::testing::Values(BarCase{"line up at MinLine", WM_VSCROLL, 1, SB_LINEUP, 0, 1, 1},
                      BarCase{"line up", WM_VSCROLL, 5, SB_LINEUP, 0, 4, 0},
                      BarCase{"line down at LastLine", WM_VSCROLL, 30, SB_LINEDOWN, 0, 30, 1},
                      BarCase{"line down", WM_VSCROLL, 5, SB_LINEDOWN, 0, 6, 0},
                      BarCase{"page up near MinLine", WM_VSCROLL, 4, SB_PAGEUP, 0, 1, 0},
                      BarCase{"page up at MinLine", WM_VSCROLL, 1, SB_PAGEUP, 0, 1, 1},
                      BarCase{"page down near LastLine", WM_VSCROLL, 27, SB_PAGEDOWN, 0, 30, 1},
                      BarCase{"page down", WM_VSCROLL, 5, SB_PAGEDOWN, 0, 15, 0},
                      BarCase{"thumb track", WM_VSCROLL, 5, SB_THUMBTRACK, 7, 7, 0},
                      BarCase{"top does nothing", WM_VSCROLL, 5, SB_TOP, 0, 5, 0},
                      BarCase{"bottom does nothing", WM_VSCROLL, 5, SB_BOTTOM, 0, 5, 0},
                      BarCase{"end scroll does nothing", WM_VSCROLL, 5, SB_ENDSCROLL, 0, 5, 0},
                      BarCase{"column left at 0", WM_HSCROLL, 0, SB_LINELEFT, 0, 0, 1},
                      BarCase{"column left", WM_HSCROLL, 3, SB_LINELEFT, 0, 2, 0},
                      BarCase{"column right", WM_HSCROLL, 0, SB_LINERIGHT, 0, 1, 0},
                      BarCase{"page left at 0", WM_HSCROLL, 0, SB_PAGELEFT, 0, 0, 1},
                      BarCase{"page left from 5", WM_HSCROLL, 5, SB_PAGELEFT, 0, 0, 0},
                      BarCase{"page right", WM_HSCROLL, 0, SB_PAGERIGHT, 0, 10, 0},
                      BarCase{"thumb past the longest line", WM_HSCROLL, 0, SB_THUMBPOSITION, 400, 400, 0}));

TEST_F(ScrollTest, ScrollBarsDoNothingWhileNoWholeRowFits) {
    ASSERT_TRUE(Show(NumberedLines(30), 300, 20));
    ASSERT_LT(Record().VisibleLines, 1);
    const unsigned beepsBefore = BeepCount();
    VScroll(SB_LINEDOWN);
    VScroll(SB_LINEUP);
    HScroll(SB_LINELEFT);
    EXPECT_EQ(Record().TopLineNumber, 1);
    EXPECT_EQ(Record().HScrollPos, 0);
    EXPECT_EQ(BeepCount(), beepsBefore);
}

TEST_F(ScrollTest, MinLineIsTheUpperLimitOfLineUp) {
    ASSERT_TRUE(Show(NumberedLines(100), 300, HeightForRows(10)));
    ASSERT_TRUE(Set("MinLine", 40).Ok());
    Host().Pump();
    const unsigned beepsBefore = BeepCount();
    VScroll(SB_LINEUP);
    EXPECT_EQ(Record().TopLineNumber, 40);
    EXPECT_EQ(BeepCount() - beepsBefore, 1u);
}

TEST_F(ScrollTest, TopIndexChangeFiresOncePerPaintThatShowsANewTopLine) {
    ASSERT_TRUE(Show(NumberedLines(100), 300, HeightForRows(10)));
    EXPECT_EQ(Count("TopIndexChange"), 1);  // the first paint after the load
    VScroll(SB_LINEDOWN);
    EXPECT_EQ(Count("TopIndexChange"), 2);
    HScroll(SB_LINERIGHT);
    EXPECT_EQ(Count("TopIndexChange"), 2);

    ASSERT_TRUE(Set("SetRedraw", 0).Ok());
    ASSERT_TRUE(Set("TopLineNumber", 5).Ok());
    ASSERT_TRUE(Set("TopLineNumber", 6).Ok());
    FullRepaint();
    EXPECT_EQ(Count("TopIndexChange"), 2);
    ASSERT_TRUE(Set("SetRedraw", -1).Ok());
    FullRepaint();
    EXPECT_EQ(Count("TopIndexChange"), 3);  // several changes, one event

    ASSERT_TRUE(Set("SetRedraw", 0).Ok());
    ASSERT_TRUE(Set("TopLineNumber", 9).Ok());
    ASSERT_TRUE(Set("TopLineNumber", 6).Ok());
    ASSERT_TRUE(Set("SetRedraw", -1).Ok());
    FullRepaint();
    EXPECT_EQ(Count("TopIndexChange"), 3);  // undone before the paint

    ASSERT_TRUE(Set("FileName", WriteFile(NumberedLines(5))).Ok());
    Host().Pump();
    EXPECT_EQ(Count("TopIndexChange"), 4);  // each load, although the top line is 1 again
}

// A handler that moves the view again inside the event leaves a screen
// that equals a full repaint of where the view ended.
TEST_F(ScrollTest, HandlerThatScrollsInsideTheEventLeavesACleanScreen) {
    ASSERT_TRUE(Show(NumberedLines(100), 300, HeightForRows(10)));
    bool moved = false;
    control_->OnEvent([&](kvhost::Control& c, const std::string& name) {
        if (name != "TopIndexChange" || moved || Record().TopLineNumber != 2) return;
        moved = true;
        c.Set("TopLineNumber", 7);
    });
    VScroll(SB_LINEDOWN);
    ASSERT_TRUE(moved);
    EXPECT_EQ(Record().TopLineNumber, 7);
    const Snapshot afterEvent = Client();
    FullRepaint();
    EXPECT_TRUE(Client() == afterEvent);
}

TEST_F(ScrollTest, SearchHitOnALongLineIsRevealedAndAShortOneReturnsToTheLeft) {
    const std::string longLine = std::string(200, 'x') + "NEEDLE" + std::string(100, 'y') + "\n";
    ASSERT_TRUE(Show("short needle here\n" + longLine + std::string(40, '\n'), 300, HeightForRows(10)));
    const int cw = FontMetrics().columnWidth;
    // Case counts here, or the needle on the first line would match before the one at column 200.
    ASSERT_TRUE(Set("FindCase", 1).Ok());
    ASSERT_TRUE(Set("FindString", "NEEDLE").Ok());
    Host().Pump();
    ControlRecord r = Record();
    ASSERT_EQ(r.SelLength, 6);
    // The end of the hit lies just inside the right edge.
    const int textRight = 300 - kInset;
    // The hit fills columns 200 to 205, so its end is 206 columns in. With 8-pixel columns that is
    // x 1654, 1360 past the right edge at 294; 1360 / 8 + 1 = 171 columns bring it to x 286.
    const int hitEnd = kInset + 206 * cw;
    EXPECT_EQ(r.HScrollPos, (hitEnd - textRight) / cw + 1);
    // The reveal is a one-time request, cleared once it has been carried out.
    EXPECT_EQ(r.RevealSelection, 0);

    ASSERT_TRUE(Set("FindCase", 0).Ok());
    // The next hit lies at offset 0, ahead of the last one, so the start goes back there. That
    // line fits the window, hence column 0 again.
    ASSERT_TRUE(Set("SelStart", 0).Ok());
    ASSERT_TRUE(Set("FindString", "short").Ok());
    Host().Pump();
    r = Record();
    EXPECT_EQ(r.SelStart, 0);
    EXPECT_EQ(r.HScrollPos, 0);
}

// Tabs count at their expanded width also when the hit lies far along a
// long line.
TEST_F(ScrollTest, RevealCountsExpandedTabsOnALongLine) {
    const std::string line = std::string("\t").append(600, 'x').append("NEEDLE").append(50, 'y').append("\n");
    ASSERT_TRUE(Show("first\n" + line, 300, HeightForRows(10), {{"ExpandTabs", kvhost::Value(8)}}));
    const int cw = FontMetrics().columnWidth;
    ASSERT_TRUE(Set("FindString", "NEEDLE").Ok());
    Host().Pump();
    const ControlRecord r = Record();
    ASSERT_EQ(r.SelLength, 6);
    // The tab counts as eight columns, then come 600 letters and the six of NEEDLE: 614 columns.
    // Counted as one character, it would give 607 and a view seven columns too far left.
    const int hitEnd = kInset + (8 + 606) * cw;
    EXPECT_EQ(r.HScrollPos, (hitEnd - (300 - kInset)) / cw + 1);
}

}  // namespace
}  // namespace displaytest
