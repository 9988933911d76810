// Frame, text area, rows and selection as they show in the control window.
#include "display_fixture.h"

namespace displaytest {
namespace {

// Follows the pattern of the InsetCase rows, bevel size plus one for a border plus 5: here 0 + 1 +
// 5. Cell, TextArea and the column checks rest on it, so a test that uses them must keep the
// default border and bevel.
constexpr int kInset = 6;  // default single border, no bevel

class PaintTest : public DisplayTest {
protected:
    // Background of the character cell (row, column) of the text area: its
    // top-left pixel, which no glyph of the test font reaches.
    COLORREF CellBackground(int row, int column, int inset = kInset) {
        // Metrics are read on each call, so the position follows the font of the control now
        // shown: row 1, column 2 is at x = 6 + 2 * columnWidth, y = 6 + lineHeight.
        const Metrics m = FontMetrics();
        return Pixel(inset + column * m.columnWidth, inset + row * m.lineHeight);
    }
    int CountColour(const Snapshot& s, COLORREF colour) {
        int n = 0;
        for (COLORREF c : s.pixels) n += c == colour;
        return n;
    }
    Snapshot Cell(int row, int column) {
        const Metrics m = FontMetrics();
        const int left = kInset + column * m.columnWidth, top = kInset + row * m.lineHeight;
        return Area(left, top, left + m.columnWidth, top + m.lineHeight);
    }
    Snapshot TextArea() {
        RECT rc;
        GetClientRect(Window(), &rc);
        return Area(kInset, kInset, rc.right - kInset, rc.bottom - kInset);
    }
    void ExpectSelectedCells(int row, int columns, std::vector<int> selected) {
        // Plain cells are checked as strictly as selected ones. Passing more columns than the line
        // has characters also proves that the selection doesn't run on past the text; an empty
        // list demands plain fill in each cell.
        for (int c = 0; c < columns; ++c) {
            const bool inSelection = std::find(selected.begin(), selected.end(), c) != selected.end();
            EXPECT_EQ(CellBackground(row, c), inSelection ? kText : kFill) << "row " << row << " column " << c;
        }
    }
};

struct FramePixel {
    int x, y;  // negative: from the right or bottom edge (-1 is the last pixel)
    COLORREF colour;
};
struct FrameCase {
    int bevelStyle;
    std::vector<FramePixel> pixels;
};

class FrameTest : public PaintTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameTest, BorderBevelAndFillAtNamedPixels) {
    constexpr int kWidth = 120, kHeight = 80;
    const FrameCase& c = GetParam();
    // The empty text keeps glyphs off the sampled pixels. The expected positions hold for this
    // border of 1 and bevel of 2: in style 0 the border takes x 0 and the shadow x 1 and 2.
    ASSERT_TRUE(Show("", kWidth, kHeight,
                     {{"BevelStyle", kvhost::Value(c.bevelStyle)}, {"BevelSize", kvhost::Value(2)},
                      {"BorderStyle", kvhost::Value(1)}}));
    for (const FramePixel& p : c.pixels) {
        // Counts from the far edge: x -3 becomes 120 - 3 = 117 and y -2 becomes 80 - 2 = 78.
        const int x = p.x < 0 ? kWidth + p.x : p.x, y = p.y < 0 ? kHeight + p.y : p.y;
        EXPECT_EQ(Pixel(x, y), p.colour) << "style " << c.bevelStyle << " at " << x << "," << y;
    }
}

// Styles 3 and 4 put the shadow outside the border: style 3 has the border at x 117 and the shadow
// at 118 and 119, style 4 has the shadow at x 0 and 1 and the border at 2.
INSTANTIATE_TEST_SUITE_P(
    EachBevelStyle, FrameTest,
    ::testing::Values(
        // Lowered: shadow above and left, light below and right.
        FrameCase{0, {{0, 0, kBorder}, {1, 1, kShadow}, {2, 2, kShadow}, {60, 1, kShadow}, {1, 40, kShadow},
                      {-2, 40, kLight}, {-3, 40, kLight}, {60, -2, kLight}, {10, 10, kFill}}},
        FrameCase{1, {{0, 0, kBorder}, {1, 1, kLight}, {60, 1, kLight}, {-2, 40, kShadow}, {60, -2, kShadow},
                      {10, 10, kFill}}},
        // Groove two pixels inside the border: shadow, then light one pixel on.
        FrameCase{2, {{0, 0, kBorder}, {3, 3, kShadow}, {4, 4, kLight}, {60, 3, kShadow}, {60, 4, kLight},
                      {-3, 40, kShadow}, {-2, 40, kLight}}},
        // Shadow at the right and bottom, the border around the face.
        FrameCase{3, {{0, 0, kBorder}, {-3, 40, kBorder}, {60, -3, kBorder}, {-1, 40, kShadow},
                      {-2, 40, kShadow}, {60, -1, kShadow}, {10, 10, kFill}}},
        FrameCase{4, {{2, 2, kBorder}, {-1, 40, kBorder}, {0, 40, kShadow}, {1, 40, kShadow}, {60, 0, kShadow},
                      {10, 10, kFill}}}));

TEST_F(PaintTest, ChiseledStyleFillsWithLightDotsOnTheFillColour) {
    ASSERT_TRUE(Show("", 120, 80, {{"BevelStyle", kvhost::Value(2)}}));
    const Snapshot block = Area(20, 20, 22, 22);
    EXPECT_EQ(CountColour(block, kLight), 1);
    EXPECT_EQ(CountColour(block, kFill), 3);
}

struct InsetCase {
    int bevelSize, borderStyle, inset;
};
class InsetTest : public PaintTest, public ::testing::WithParamInterface<InsetCase> {};

// A wholly selected line paints its background from the text rectangle's
// corner, which makes the inset visible to the pixel.
TEST_P(InsetTest, TextStartsAtTheInsetOnBothAxes) {
    const InsetCase& c = GetParam();
    ASSERT_TRUE(Show("MMMM\n", 200, 100,
                     {{"BevelSize", kvhost::Value(c.bevelSize)}, {"BorderStyle", kvhost::Value(c.borderStyle)},
                      {"BevelStyle", kvhost::Value(1)}}));
    ASSERT_TRUE(Set("SelLength", 4).Ok());
    Host().Pump();
    EXPECT_EQ(Pixel(c.inset, c.inset), kText);
    // The neighbour one pixel out belongs either to the bevel and border or to the plain gap
    // before the text. With bevel 2, border 1 and inset 8 the test is 7 < 3, so fill is expected.
    EXPECT_EQ(Pixel(c.inset - 1, c.inset), c.inset - 1 < c.bevelSize + (c.borderStyle ? 1 : 0) ? kLight : kFill);
    EXPECT_EQ(Pixel(c.inset, c.inset - 1), c.inset - 1 < c.bevelSize + (c.borderStyle ? 1 : 0) ? kLight : kFill);
}

INSTANTIATE_TEST_SUITE_P(BevelAndBorder, InsetTest,
                         ::testing::Values(InsetCase{0, 0, 5}, InsetCase{2, 1, 8}, InsetCase{0, 1, 6},
                                           InsetCase{3, 0, 8}));

TEST_F(PaintTest, SelectionInTheMiddleOfALineIsInvertedBetweenOrdinarySegments) {
    ASSERT_TRUE(Show("abcdefg\n"));
    ASSERT_TRUE(Set("SelStart", 2).Ok());
    ASSERT_TRUE(Set("SelLength", 3).Ok());
    Host().Pump();
    ExpectSelectedCells(0, 8, {2, 3, 4});
    const Metrics m = FontMetrics();
    // The selected segment starts and ends exactly on the cell edges.
    EXPECT_EQ(Pixel(kInset + 2 * m.columnWidth - 1, kInset), kFill);
    // Column 4 is the last selected one: its final pixel is still inverted and the next pixel, the
    // first of column 5, is not.
    EXPECT_EQ(Pixel(kInset + 5 * m.columnWidth - 1, kInset), kText);
    EXPECT_EQ(Pixel(kInset + 5 * m.columnWidth, kInset), kFill);
    // Selected glyphs in the fill colour, ordinary ones in the text colour.
    EXPECT_GT(CountColour(Cell(0, 3), kFill), 0);
    EXPECT_GT(CountColour(Cell(0, 0), kText), 0);
    EXPECT_GT(CountColour(Cell(0, 6), kText), 0);
}

TEST_F(PaintTest, NegativeSelectionLengthDrawsTheSamePixels) {
    ASSERT_TRUE(Show("abcdefg\n"));
    ASSERT_TRUE(Set("SelStart", 2).Ok());
    ASSERT_TRUE(Set("SelLength", 3).Ok());
    Host().Pump();
    const Snapshot forward = Client();
    // The length is cleared before the start moves, so the old 3 is not in force at offset 5. Then
    // start 5 with length -3 covers offsets 2 to 4, the same bytes as start 2 with length 3.
    ASSERT_TRUE(Set("SelLength", 0).Ok());
    ASSERT_TRUE(Set("SelStart", 5).Ok());
    ASSERT_TRUE(Set("SelLength", -3).Ok());
    Host().Pump();
    // Compared twice: first as the property changes left the window, then after a forced repaint
    // of all of it, so neither path may treat a negative length differently.
    EXPECT_TRUE(Client() == forward);
    FullRepaint();
    EXPECT_TRUE(Client() == forward);
}

TEST_F(PaintTest, SelectionOverSeveralLinesEndsPartStartsPartAndCoversTheMiddle) {
    ASSERT_TRUE(Show("aaaa\nbbbb\ncccc\ndddd\n"));
    ASSERT_TRUE(Set("SelStart", 2).Ok());
    ASSERT_TRUE(Set("SelLength", 10).Ok());  // to offset 12, two bytes into line 3
    Host().Pump();
    ExpectSelectedCells(0, 6, {2, 3});
    ExpectSelectedCells(1, 6, {0, 1, 2, 3});  // the line feed is never shown
    ExpectSelectedCells(2, 6, {0, 1});
    ExpectSelectedCells(3, 6, {});
}

TEST_F(PaintTest, SelectionCoveringAnEmptyLineShowsNothingOnIt) {
    ASSERT_TRUE(Show("ab\n\ncd\n"));
    // All seven bytes of the file: offset 3 is the line feed that makes up the empty line,
    // selected yet without a cell to show it.
    ASSERT_TRUE(Set("SelLength", 7).Ok());
    Host().Pump();
    ExpectSelectedCells(0, 3, {0, 1});
    ExpectSelectedCells(1, 3, {});
    ExpectSelectedCells(2, 3, {0, 1});
}

struct TabCase {
    const char* text;
    int expandTabs;
    LONG selStart, selLength;
    int firstSelectedColumn, endColumn;  // the selected background's extent
};
class TabTest : public PaintTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabTest, TabStopsCountFromEachSegmentsLeftEdge) {
    const TabCase& c = GetParam();
    ASSERT_TRUE(Show(c.text, 300, 100, {}));
    ASSERT_TRUE(Set("ExpandTabs", c.expandTabs).Ok());
    ASSERT_TRUE(Set("SelStart", c.selStart).Ok());
    ASSERT_TRUE(Set("SelLength", c.selLength).Ok());
    FullRepaint();
    const int cw = FontMetrics().columnWidth;
    // Four pixels pin the extent: the last one before the selection, its first, its last and the
    // one after. A start at column 0 samples x 5, the gap left of the text, which is fill too.
    EXPECT_EQ(Pixel(kInset + c.firstSelectedColumn * cw - 1, kInset), kFill);
    EXPECT_EQ(Pixel(kInset + c.firstSelectedColumn * cw, kInset), kText);
    EXPECT_EQ(Pixel(kInset + c.endColumn * cw - 1, kInset), kText);
    EXPECT_EQ(Pixel(kInset + c.endColumn * cw, kInset), kFill);
}

// In the second case b at column 1 opens the segment, so its tab ends at 1 + 4 = 5 and c fills
// column 5; counted from the line's start, c would stand at column 4 and the extent would end at
// 5.
INSTANTIATE_TEST_SUITE_P(
    ExpandTabs, TabTest,
    ::testing::Values(TabCase{"a\tb\r\n", 4, 2, 1, 4, 5},     // b at the first stop
                      TabCase{"ab\tc\n", 4, 1, 3, 1, 6},       // stop 4 columns after the segment's b
                      TabCase{"a\tb\n", 256, 2, 1, 8, 9},      // low byte 0: every 8 columns
                      TabCase{"a\tb\tc\n", 2, 0, 5, 0, 5}));  // a, stop 2, b, stop 4, c

TEST_F(PaintTest, AmpersandsShowAsTheyAreAlsoWithTabsExpanded) {
    ASSERT_TRUE(Show("&x\n"));
    const Snapshot plain = Area(kInset, kInset, kInset + 2 * FontMetrics().columnWidth, kInset + FontMetrics().lineHeight);
    // Without ink here, two blank areas would pass the comparison at the end.
    EXPECT_GT(CountColour(plain, kText), 0);
    Host().DestroyForm(form_);
    form_ = nullptr;
    ASSERT_TRUE(Show("&x\ty\n"));
    ASSERT_TRUE(Set("ExpandTabs", 4).Ok());
    FullRepaint();
    const Metrics m = FontMetrics();
    EXPECT_TRUE(Area(kInset, kInset, kInset + 2 * m.columnWidth, kInset + m.lineHeight) == plain);
}

TEST_F(PaintTest, DisabledWindowDrawsEveryRowGreyWithoutTheSelection) {
    ASSERT_TRUE(Show("abc\ndef\n"));
    ASSERT_TRUE(Set("SelLength", 5).Ok());
    ASSERT_TRUE(Set("Enabled", 0).Ok());
    FullRepaint();
    const Snapshot area = TextArea();
    // Text colour would come from ordinary glyphs as well as from a selected background, so zero
    // rules out both.
    EXPECT_EQ(CountColour(area, kText), 0);
    // One cell inside the five selected bytes and one outside: both are grey.
    EXPECT_GT(CountColour(Cell(0, 0), 0x00C0C0C0), 0);
    EXPECT_GT(CountColour(Cell(1, 2), 0x00C0C0C0), 0);
    EXPECT_EQ(CellBackground(0, 0), kFill);
}

TEST_F(PaintTest, MaxLineStopsTheRowsAndLeavesTheRestFilled) {
    ASSERT_TRUE(Show(NumberedLines(30), 300, HeightForRows(20)));
    ASSERT_EQ(Record().VisibleLines, 20);
    ASSERT_TRUE(Set("TopLineNumber", 8).Ok());
    ASSERT_TRUE(Set("MaxLine", 10).Ok());
    Host().Pump();
    const Metrics m = FontMetrics();
    for (int row = 0; row < 3; ++row) EXPECT_GT(CountColour(Cell(row, 0), kText), 0) << row;
    RECT rc;
    GetClientRect(Window(), &rc);
    const Snapshot rest = Area(kInset, kInset + 3 * m.lineHeight, rc.right - kInset, rc.bottom - kInset);
    EXPECT_EQ(CountColour(rest, kFill), int(rest.pixels.size()));
}

TEST_F(PaintTest, EmptyFileDrawsNoRow) {
    ASSERT_TRUE(Show(""));
    EXPECT_EQ(Record().TotalLines, 0);
    const Snapshot area = TextArea();
    EXPECT_EQ(CountColour(area, kFill), int(area.pixels.size()));
}

TEST_F(PaintTest, DisplayModeHexDrawsWhatAsciiDraws) {
    ASSERT_TRUE(Show("abc\tdef\n", 300, 100, {{"ExpandTabs", kvhost::Value(4)}}));
    const Snapshot ascii = Client();
    // Set by index instead of by name. The repaint that follows is forced, so the pictures cannot
    // match merely because nothing was drawn anew.
    ASSERT_TRUE(control_->SetIndex(31, 1).Ok());
    FullRepaint();
    EXPECT_TRUE(Client() == ascii);
}

class DesignPaintTest : public PaintTest {
protected:
    // googletest calls this once, before the first test of the suite, so these tests share one
    // host started with true. They build the control with MakeControl and a caption instead of
    // showing a file.
    static void SetUpTestSuite() { StartHost(true); }
};
// A handler that repaints while the new file is open but not yet indexed
// must not leave the previous file on screen: the load ends with the window
// invalid, so the next paint shows the new file and announces its top line.
TEST_F(PaintTest, RepaintInsideLoadStartLeavesTheNewFileToTheNextPaint) {
    const std::string first = NumberedLines(30), second = "Another file\r\nwith two lines\r\n";
    for (const char* property : {"SelStart", "TopLineNumber"}) {
        SCOPED_TRACE(property);
        ASSERT_TRUE(Show(second));
        // Taken from a control that has shown no other file, so leftovers of the first file would
        // show as a difference.
        const Snapshot expected = Client();
        Host().DestroyForm(form_);
        form_ = nullptr;

        ASSERT_TRUE(Show(first));
        control_->OnEvent([this, property](kvhost::Control& c, const std::string& name) {
            events_.push_back(name);
            if (name == "LoadStart") c.Set(property, kvhost::Value(0));
        });
        // Drops the events of the first file, so the last entry can come only from this load.
        events_.clear();
        ASSERT_TRUE(Set("FileName", WriteFile(second)).Ok());
        Host().Pump();
        EXPECT_TRUE(Client() == expected);
        ASSERT_FALSE(events_.empty());
        EXPECT_EQ(events_.back(), "TopIndexChange");
        Host().DestroyForm(form_);
        form_ = nullptr;
    }
}


TEST_F(DesignPaintTest, CaptionShowsWithTheAmpersandAsAnUnderlinedMnemonic) {
    ASSERT_TRUE(MakeControl(200, 60, {{"Caption", kvhost::Value("File")}}));
    Host().Pump();
    const Snapshot plain = TextArea();
    EXPECT_GT(CountColour(plain, kText), 0);
    ASSERT_TRUE(Set("Caption", "&File").Ok());
    Host().Pump();
    const Snapshot mnemonic = TextArea();
    // Only an underline below the F differs: one row, within the first cell.
    const int cw = FontMetrics().columnWidth;
    // The first differing pixel sets the row and the later ones must share it. An ampersand drawn
    // as a character would shift the letters and differ beyond the first cell.
    int differing = 0, row = -1;
    for (int y = 0; y < plain.height; ++y) {
        for (int x = 0; x < plain.width; ++x) {
            if (plain.At(x, y) == mnemonic.At(x, y)) continue;
            ++differing;
            EXPECT_EQ(mnemonic.At(x, y), kText);
            EXPECT_LT(x, cw);
            if (row == -1) row = y;
            EXPECT_EQ(y, row);
        }
    }
    // Identical pictures would pass the loop unchecked.
    EXPECT_GT(differing, 0);
}

TEST_F(DesignPaintTest, EmptyCaptionShowsOnlyTheFrame) {
    ASSERT_TRUE(MakeControl(200, 60, {{"Caption", kvhost::Value("")}}));
    Host().Pump();
    const Snapshot area = TextArea();
    EXPECT_EQ(CountColour(area, kFill), int(area.pixels.size()));
}

}  // namespace
}  // namespace displaytest
