// Line selection with the left button, through the queue: press, drag,
// auto-scroll while the pointer is outside the window, release.
#include "input_session.h"

namespace {

using input_session::InputSession;
using input_session::kMouseInset;
using input_session::LineStarts;
using input_session::NumberedLines;

class MouseSelection : public InputSession {
protected:
    void Show(int lines, int rows = 10) {
        text_ = NumberedLines(lines);
        starts_ = LineStarts(text_);
        ShowFile(text_, rows);
    }
    // Lines first..last selected, from the start of `first` through the end of `last`.
    void ExpectLines(int first, int last) {
        EXPECT_EQ(Number("SelStart"), starts_[first]) << "lines " << first << ".." << last;
        EXPECT_EQ(Number("SelLength"), starts_[last + 1] - starts_[first]) << "lines " << first << ".." << last;
    }
    void Move(int16_t y) { Mouse(InputKind::MouseMove, 30, y); }
    void Release(int16_t y) {
        Mouse(InputKind::MouseUp, 30, y);
        Host().Pump();
    }

    std::string text_;
    std::vector<int32_t> starts_;
};

TEST_F(MouseSelection, PressSelectsTheWholeLineUnderThePointer) {
    Show(100);
    ASSERT_TRUE(Set("TopLineNumber", 10).Ok());
    Host().Pump();
    struct {
        int16_t y;
        int line;
    } const cases[] = {
        {RowY(2), 12},
        {int16_t(kMouseInset + 2 * RowHeight()), 12},      // first pixel of row 2
        {int16_t(kMouseInset + 2 * RowHeight() - 1), 11},  // last pixel of row 1
        {0, 10},                                           // the border above the first row
        {RowY(9), 19},
    };
    for (const auto& c : cases) {
        Press(c.y);
        EXPECT_EQ(GetCapture(), Window());
        EXPECT_EQ(Number("LineNumber"), c.line) << "y " << c.y;
        ExpectLines(c.line, c.line);
        Release(c.y);
        EXPECT_EQ(GetCapture(), 0);
        EXPECT_EQ(Record().DragLine, 0);
        EXPECT_EQ(Record().DragAnchorLine, 0);
        ExpectLines(c.line, c.line);  // the release keeps the selection
    }
    EXPECT_EQ(GetFocus(), Window());
    EXPECT_EQ(Number("TopLineNumber"), 10);
}

TEST_F(MouseSelection, PressBelowTheLastLineSelectsLastLine) {
    Show(5);
    Press(RowY(8));
    EXPECT_EQ(Number("LineNumber"), 5);
    ExpectLines(5, 5);
}

TEST_F(MouseSelection, DragDownExtendsFromTheAnchorAndBack) {
    Show(100);
    Press(RowY(4));
    Move(RowY(7));
    Host().Pump();
    EXPECT_EQ(Number("LineNumber"), 5);
    ExpectLines(5, 8);
    Move(RowY(4));
    Host().Pump();
    EXPECT_EQ(Number("LineNumber"), 5);
    ExpectLines(5, 5);
    Release(RowY(4));
    ExpectLines(5, 5);
}

TEST_F(MouseSelection, DragUpStopsBeforeTheAnchorLine) {
    Show(100);
    Press(RowY(7));
    Move(RowY(4));
    Host().Pump();
    EXPECT_EQ(Number("LineNumber"), 5);
    ExpectLines(5, 7);
    Move(RowY(6));  // back down, still above the anchor
    Host().Pump();
    EXPECT_EQ(Number("LineNumber"), 7);
    ExpectLines(7, 7);
    EXPECT_EQ(Number("TopLineNumber"), 1);
}

TEST_F(MouseSelection, AboveTheWindowScrollsUpToMinLine) {
    Show(100);
    ASSERT_TRUE(Set("MinLine", 20).Ok());
    ASSERT_TRUE(Set("TopLineNumber", 30).Ok());
    Host().Pump();
    events_.clear();
    Press(RowY(0));
    Move(-5);
    Host().Pump();
    EXPECT_EQ(Number("TopLineNumber"), 20);
    EXPECT_EQ(Number("LineNumber"), 20);
    ExpectLines(20, 29);  // up to the anchor line, which is left out
    EXPECT_EQ(EventCount("TopIndexChange"), 10);
    EXPECT_EQ(GetCapture(), Window());  // the button is still down
    Release(-5);
    EXPECT_EQ(GetCapture(), 0);
    ExpectLines(20, 29);
}

TEST_F(MouseSelection, BelowTheWindowScrollsUntilLastLineIsOnTheLastRow) {
    Show(100);
    Press(RowY(0));
    Move(int16_t(ClientHeight() + 5));
    Host().Pump();
    EXPECT_EQ(Number("TopLineNumber"), 90);
    EXPECT_EQ(Number("LineNumber"), 1);
    ExpectLines(1, 100);
    EXPECT_EQ(EventCount("TopIndexChange"), 89);
    Release(int16_t(ClientHeight() + 5));
}

// The program's event handler stands in for the user letting go while the
// view scrolls: the waiting release stops the next re-posted move.
TEST_F(MouseSelection, ReleaseStopsTheAutoScroll) {
    Show(100);
    ASSERT_TRUE(Set("TopLineNumber", 50).Ok());
    Host().Pump();
    int scrolled = 0;
    control_->OnEvent([&](kvhost::Control&, const std::string& name) {
        if (name == "TopIndexChange" && ++scrolled == 3) Mouse(InputKind::MouseUp, 30, -5);
    });
    Press(RowY(0));
    Move(-5);
    Host().Pump();
    EXPECT_EQ(Number("TopLineNumber"), 47);
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_EQ(Number("LineNumber"), 47);
    ExpectLines(47, 49);
    EXPECT_EQ(Record().DragLine, 0);
}

// Move and release arrive together: the move sees the release waiting in
// the queue and neither scrolls nor selects.
TEST_F(MouseSelection, AWaitingReleaseStopsTheMoveBeforeItScrolls) {
    Show(100);
    ASSERT_TRUE(Set("TopLineNumber", 50).Ok());
    Host().Pump();
    Press(RowY(0));
    Move(-5);
    Mouse(InputKind::MouseUp, 30, -5);
    Host().Pump();
    EXPECT_EQ(Number("TopLineNumber"), 50);
    EXPECT_EQ(GetCapture(), 0);
    ExpectLines(50, 50);
}

TEST_F(MouseSelection, PressWithoutAFileTakesTheFocusAndClearsTheSelection) {
    Show(100);
    ASSERT_TRUE(Set("SelStart", 3).Ok());
    ASSERT_TRUE(Set("SelLength", 9).Ok());
    Set("FileName", "");  // closes the file; no file of that name opens
    Host().Pump();
    ASSERT_EQ(Record().FileHandle, HFILE_ERROR);
    SetFocus(form_->Window());
    Press(RowY(2));
    EXPECT_EQ(GetFocus(), Window());
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_EQ(Number("SelLength"), 0);
    Move(RowY(5));
    Host().Pump();
    EXPECT_EQ(Number("SelLength"), 0);
}

TEST_F(MouseSelection, PressWhileAnotherWindowHoldsTheCapture) {
    Show(100);
    ASSERT_TRUE(Set("SelStart", 3).Ok());
    ASSERT_TRUE(Set("SelLength", 9).Ok());
    SetCapture(form_->Window());
    // Real input would go to the capturing window, so the press is posted.
    PostMessage(Window(), WM_LBUTTONDOWN, MK_LBUTTON, LPARAM(MAKELONG(20, WORD(RowY(2)))));
    Host().Pump();
    EXPECT_EQ(GetCapture(), form_->Window());
    EXPECT_EQ(GetFocus(), Window());
    EXPECT_EQ(Number("SelStart"), 3);
    EXPECT_EQ(Number("SelLength"), 0);
    EXPECT_EQ(Number("LineNumber"), 0);
    ReleaseCapture();
}

TEST_F(MouseSelection, MovesWithoutThePressSelectNothing) {
    Show(100);
    Move(RowY(3));
    Move(-5);
    Host().Pump();
    EXPECT_EQ(Number("SelLength"), 0);
    EXPECT_EQ(Number("TopLineNumber"), 1);
    EXPECT_EQ(Number("LineNumber"), 0);
}

}  // namespace
