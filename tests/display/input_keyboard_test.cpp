// Keys pressed by the user, through the queue, on a painted control.
#include "input_session.h"

namespace {

using input_session::InputSession;
using input_session::NumberedLines;

constexpr int16_t kThumbUntouched = 37;  // no case below puts its top line there

// One key press on a file of numbered lines: the view is put at top, the key is sent once, and the
// remaining fields say what must be seen afterwards. expectedBeeps counts only the beeps of that
// press.
struct KeyCase {
    const char* name;
    int lines;
    int rows;
    int minLine;  // 0: as loaded
    int top;
    UINT key;
    bool ctrl;
    int expectedTop;
    unsigned expectedBeeps;
    bool thumbSet;  // the vertical thumb follows the top line
};

const KeyCase kVerticalKeys[] = {
    {"EndShowsTheLastFullPage", 100, 10, 0, 1, VK_END, false, 91, 0, true},
    {"PageDownStopsAtLastLineWithBeep", 100, 10, 0, 95, VK_NEXT, false, 100, 1, true},
    {"PageDownByVisibleLines", 100, 10, 0, 1, VK_NEXT, false, 11, 0, true},
    {"DownAtLastLineBeepsOnly", 100, 10, 0, 100, VK_DOWN, false, 100, 1, false},
    {"DownMovesOneLine", 100, 10, 0, 50, VK_DOWN, false, 51, 0, true},
    {"UpAtMinLineBeepsOnly", 100, 10, 0, 1, VK_UP, false, 1, 1, false},
    {"UpMovesOneLine", 100, 10, 0, 50, VK_UP, false, 49, 0, true},
    {"EndOnAShortFileBeepsAndShowsLineOne", 5, 10, 0, 1, VK_END, false, 1, 1, true},
    {"HomeAtMinLineBeepsOnly", 100, 10, 0, 1, VK_HOME, false, 1, 1, false},
    {"HomeFromFarDown", 1000, 10, 0, 500, VK_HOME, false, 1, 0, true},
    {"HomeAtRaisedMinLineBeeps", 100, 10, 20, 20, VK_HOME, false, 20, 1, false},
    {"HomeGoesToRaisedMinLine", 100, 10, 20, 60, VK_HOME, false, 20, 0, true},
    {"CtrlHomeActsAsHome", 100, 10, 0, 60, VK_HOME, true, 1, 0, true},
    {"CtrlEndActsAsEnd", 100, 10, 0, 1, VK_END, true, 91, 0, true},
    {"PageUpAtMinLineBeepsAndRepaints", 100, 10, 0, 1, VK_PRIOR, false, 1, 1, true},
    {"PageUpNearMinLineStopsThereSilently", 100, 10, 0, 4, VK_PRIOR, false, 1, 0, true},
    {"PageUpByVisibleLines", 100, 10, 0, 60, VK_PRIOR, false, 50, 0, true},
    {"EndBelowRaisedMinLineUsesMinLine", 25, 10, 20, 20, VK_END, false, 20, 1, true},
    {"OtherKeysDoNothing", 100, 10, 0, 50, 'A', false, 50, 0, false},
    {"TabDoesNothing", 100, 10, 0, 50, VK_TAB, false, 50, 0, false},
};

class KeyTable : public InputSession, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTable, MovesTheViewWithinItsLimits) {
    const KeyCase& c = GetParam();
    ShowFile(NumberedLines(c.lines), c.rows, {{"ScrollBars", 3}});
    if (c.minLine) {
        ASSERT_TRUE(Set("MinLine", c.minLine).Ok());
    }
    ASSERT_TRUE(Set("TopLineNumber", c.top).Ok());
    // A selection exists before the key so that the checks below can show that moving the view
    // leaves it alone.
    ASSERT_TRUE(Set("SelStart", 3).Ok());
    ASSERT_TRUE(Set("SelLength", 4).Ok());
    Host().Pump();
    const int32_t lineNumber = Number("LineNumber");
    // The mark is set after the pump, so the setup's own scroll bar updates cannot overwrite it. A
    // thumb still at 37 after the key shows that the key did not set it.
    SetScrollPos(Window(), SB_VERT, kThumbUntouched, FALSE16);
    const unsigned beepsBefore = Beeps();

    Key(c.key, c.ctrl);

    EXPECT_EQ(Number("TopLineNumber"), c.expectedTop);
    EXPECT_EQ(Beeps() - beepsBefore, c.expectedBeeps);
    const int minLine = c.minLine ? c.minLine : 1;
    EXPECT_EQ(GetScrollPos(Window(), SB_VERT), c.thumbSet ? c.expectedTop - minLine + 1 : kThumbUntouched);
    EXPECT_EQ(Number("SelStart"), 3);
    EXPECT_EQ(Number("SelLength"), 4);
    EXPECT_EQ(Number("LineNumber"), lineNumber);
}

// The name field becomes part of the test's name, so it must be unique within the table and made
// of letters and digits only.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, ::testing::ValuesIn(kVerticalKeys),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

struct ColumnCase {
    const char* name;
    int16_t start;
    UINT key;
    int16_t expected;
    unsigned expectedBeeps;
};

// Left from 7 would give -3 and is cut to 0 without a beep; only a press that starts at 0 beeps.
// Right is not held back by the text: it goes from 40 to 50 although the longest line has 15
// bytes.
const ColumnCase kColumnKeys[] = {
    {"LeftFrom15Gives5", 15, VK_LEFT, 5, 0},
    {"LeftFrom7Gives0", 7, VK_LEFT, 0, 0},
    {"LeftAt0Beeps", 0, VK_LEFT, 0, 1},
    {"RightFrom0Gives10", 0, VK_RIGHT, 10, 0},
    {"RightGoesBeyondTheLongestLine", 40, VK_RIGHT, 50, 0},
};

class ColumnKeys : public InputSession, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ColumnKeys, ShiftByTenColumns) {
    const ColumnCase& c = GetParam();
    ShowFile(NumberedLines(20), 10, {{"ScrollBars", 3}});  // longest line: 15 bytes
    // The start column is given as a dropped thumb would give it, and the assertion below makes
    // sure it was taken before the key is tried.
    SendMessage(Window(), WM_HSCROLL, SB_THUMBPOSITION, LPARAM(MAKELONG(WORD(c.start), 0)));
    Host().Pump();
    ASSERT_EQ(Record().HScrollPos, c.start);
    const unsigned beepsBefore = Beeps();

    Key(c.key);

    EXPECT_EQ(Record().HScrollPos, c.expected);
    // Unlike the vertical thumb, the horizontal one equals the column itself, counted from 0.
    EXPECT_EQ(GetScrollPos(Window(), SB_HORZ), c.expected);
    EXPECT_EQ(Beeps() - beepsBefore, c.expectedBeeps);
    EXPECT_EQ(Number("TopLineNumber"), 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, ColumnKeys, ::testing::ValuesIn(kColumnKeys),
                         [](const ::testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.name); });

using Keyboard = InputSession;

TEST_F(Keyboard, AutoRepeatMovesOncePerKeyMessage) {
    ShowFile(NumberedLines(100), 10);
    // A repeat count of 4 moves four lines, from 1 to 5.
    Key(VK_DOWN, false, 4);
    EXPECT_EQ(Number("TopLineNumber"), 5);
    EXPECT_EQ(Beeps(), 0u);
    Key(VK_NEXT, false, 12);  // the last presses run into LastLine, each with its beep
    EXPECT_EQ(Number("TopLineNumber"), 100);
    EXPECT_EQ(Beeps(), 3u);
}

TEST_F(Keyboard, ScrollingRaisesTopIndexChangeAtThePaint) {
    ShowFile(NumberedLines(100), 10);
    Key(VK_DOWN);
    EXPECT_EQ(EventCount("TopIndexChange"), 1);
    Key(VK_UP);
    EXPECT_EQ(EventCount("TopIndexChange"), 2);
    Key(VK_UP);  // at the limit: no move, no event
    EXPECT_EQ(EventCount("TopIndexChange"), 2);
}

TEST_F(Keyboard, EveryKeyGoesOnToTheProgram) {
    ShowFile(NumberedLines(100), 10);
    Key(VK_DOWN);
    Key(VK_UP);
    Key(VK_UP);  // refused by the control, still the program's key
    Key('A');
    EXPECT_EQ(EventCount("KeyDown"), 4);
}

// A text area lower than one line never gets a row: keys stay unhandled.
TEST_F(Keyboard, WithoutRowsEveryKeyIsPassedOn) {
    ShowFile(NumberedLines(100), 10);
    ASSERT_TRUE(Set("TopLineNumber", 50).Ok());
    const RECT before = [&] {
        RECT r;
        GetWindowRect(Window(), &r);
        return r;
    }();
    POINT origin{before.left, before.top};
    // GetWindowRect gives screen coordinates, but MoveWindow places a child relative to its
    // parent's client area, so the corner is converted to keep the control where it is.
    ScreenToClient(form_->Window(), &origin);
    MoveWindow(Window(), origin.x, origin.y, int16_t(before.right - before.left), 14, TRUE16);
    Host().Pump();
    // The case means nothing if a row still fits, so the test stops here should the height of 14
    // leave one.
    ASSERT_LT(Record().VisibleLines, 1);
    // Events raised by the setup and the resize are dropped, so that the count at the end holds
    // only the key presses.
    events_.clear();
    PutOnClipboard("kept");
    const unsigned beepsBefore = Beeps();

    for (UINT key : {UINT(VK_UP), UINT(VK_DOWN), UINT(VK_PRIOR), UINT(VK_NEXT), UINT(VK_HOME), UINT(VK_END),
                     UINT(VK_LEFT), UINT(VK_RIGHT)})
        Key(key);
    Key(VK_INSERT, true);

    EXPECT_EQ(Number("TopLineNumber"), 50);
    EXPECT_EQ(Record().HScrollPos, 0);
    EXPECT_EQ(Beeps(), beepsBefore);
    std::string text;
    ASSERT_TRUE(ClipboardText(&text));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(EventCount("KeyDown"), 8 + 2);  // Ctrl+Insert is two key presses
}

TEST_F(Keyboard, InsertCopiesOnlyWithCtrl) {
    ShowFile("Hello world\r\n", 10);
    // SelStart counts bytes from 0, so 6 and 5 select "world".
    ASSERT_TRUE(Set("SelStart", 6).Ok());
    ASSERT_TRUE(Set("SelLength", 5).Ok());
    PutOnClipboard("before");

    // Without Ctrl the clipboard must keep its earlier text, which differs from the selection so
    // that an unwanted copy would show.
    Key(VK_INSERT);
    std::string text;
    ASSERT_TRUE(ClipboardText(&text));
    EXPECT_EQ(text, "before");

    Key(VK_INSERT, true);
    ASSERT_TRUE(ClipboardText(&text));
    EXPECT_EQ(text, "world");
    EXPECT_EQ(Number("SelStart"), 6);
    EXPECT_EQ(Number("SelLength"), 5);
    EXPECT_EQ(Beeps(), 0u);
}

}  // namespace
