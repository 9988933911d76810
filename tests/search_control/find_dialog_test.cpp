// The Find dialog as the end user works it: actions queued before the
// SearchDialog change are played by the dialog's own message loop as real
// input (clicks and typed keys), one each time the queue runs dry.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kv16/commdlg.h"
#include "kv16/kernel.h"
#include "search_session.h"

namespace searchtest {
namespace {

using Button = FindDialogButton;
using Kind = FindDialogAction::Kind;
using Events = std::vector<std::string>;

// What one search left behind, seen from its SearchComplete handler.
struct Outcome {
    int32_t selStart, selLength;
    std::string findString;
    int32_t findCase;
    bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "{" << o.selStart << ", " << o.selLength << ", \"" << o.findString << "\", " << o.findCase << "}";
}

class FindDialogTest : public SearchSession {
protected:
    void SetUp() override {
        SearchSession::SetUp();
        ClearFindDialogActions();
        // With no action left, the user looks at the dialog once and cancels.
        SetFrontendHooks({.idle = FindDialogIdleHook([this] {
            if (!FindDialogWindow()) return false;
            if (whileOpen_) {
                std::exchange(whileOpen_, nullptr)();
                return true;
            }
            // A press that did not land (the dialog covered) must not
            // keep the loop waiting: the test fails and the dialog closes.
            if (cancelPressed_) {
                ADD_FAILURE() << "Cancel did not reach the dialog";
                SendMessage(FindDialogWindow(), WM_CLOSE, 0, 0);
                return true;
            }
            ++idleCancels_;
            cancelPressed_ = true;
            return ScriptFindDialogPress(Button::Cancel);
        })});
    }
    void TearDown() override {
        SetFrontendHooks({});
        ClearFindDialogActions();
        if (HWND left = FindDialogWindow()) DestroyWindow(left);
        SearchSession::TearDown();
    }

    void Show(const std::string& bytes) {
        SearchSession::Show(bytes);
        control_->OnEvent([this](kvhost::Control&, const std::string& name) {
            if (name == "SearchComplete")
                outcomes_.push_back({Number("SelStart"), Number("SelLength"), Text("FindString"), Number("FindCase")});
        });
    }
    static void Type(const std::string& text) { QueueFindDialogAction({Kind::Type, text, false, Button::Cancel}); }
    static void MatchCase(bool on) { QueueFindDialogAction({Kind::MatchCase, "", on, Button::Cancel}); }
    static void Press(Button button) { QueueFindDialogAction({Kind::Press, "", false, button}); }
    kvhost::PropError Open(const std::string& text = "") {
        cancelPressed_ = false;
        return Set("SearchDialog", text);
    }

    static std::string EditText() {
        char text[200] = {};
        GetWindowText(FindDialogItem(IDC_FIND_WHAT), text, sizeof text);
        return text;
    }
    static bool MatchCaseTicked() { return SendMessage(FindDialogItem(IDC_MATCH_CASE), BM_GETCHECK, 0, 0) != 0; }
    static bool HelpShown() {
        const HWND help = FindDialogItem(IDC_FIND_HELP);
        return help != 0 && IsWindowVisible(help);
    }

    std::vector<Outcome> outcomes_;
    std::function<void()> whileOpen_;  // runs once, when the user has nothing left to do
    int idleCancels_ = 0;
    bool cancelPressed_ = false;  // for the dialog of the current Open
};

struct FindNextCase {
    const char* label;
    int32_t selStart, selLength;
    std::string text;
    bool matchCase;
    Outcome expected;
};

// Find Next takes the box's text and Match case into FindString and
// FindCase and searches one byte after a selection's start, or from the
// start itself when nothing is selected.
TEST_F(FindDialogTest, FindNextTakesTextAndMatchCase) {
    const FindNextCase cases[] = {
        {"folded, no selection", 0, 0, "ABC", false, {0, 3, "ABC", 0}},
        {"folded, past the selection start", 0, 3, "abc", false, {4, 3, "abc", 0}},
        {"exact, past the selection start", 0, 3, "abc", true, {8, 3, "abc", -1}},
        {"exact, no selection", 0, 0, "ABC", true, {4, 3, "ABC", -1}},
        {"exact, nothing after", 8, 3, "ABC", true, {9, 0, "ABC", -1}},
    };
    for (const FindNextCase& c : cases) {
        SCOPED_TRACE(c.label);
        Show("abc ABC abc");
        Select(c.selStart, c.selLength);
        Type(c.text);
        MatchCase(c.matchCase);
        Press(Button::FindNext);
        ASSERT_TRUE(Open().Ok());
        EXPECT_EQ(outcomes_, std::vector<Outcome>{c.expected});
        EXPECT_EQ(FindDialogWindow(), 0) << "cancelled when the user had nothing left to do";
        outcomes_.clear();
        control_->Destroy();
    }
}

TEST_F(FindDialogTest, RepeatedFindNextWalksOverlappingMatches) {
    Show("aaaa");
    Type("aa");
    for (int i = 0; i < 4; ++i) Press(Button::FindNext);
    ASSERT_TRUE(Open().Ok());
    const std::vector<Outcome> expected = {{0, 2, "aa", 0}, {1, 2, "aa", 0}, {2, 2, "aa", 0}, {3, 0, "aa", 0}};
    EXPECT_EQ(outcomes_, expected);
}

// The dialog opens over the control with its FindString, its FindCase in
// the box and Help only when SearchHelp asks for it; Help fires SearchHelp.
TEST_F(FindDialogTest, OpensWithTheControlsSettings) {
    Show("some text");
    ASSERT_TRUE(Set("FindCase", 1).Ok());
    ASSERT_TRUE(Set("SearchHelp", -1).Ok());
    Press(Button::Help);
    bool ticked = false, help = false;
    std::string text;
    whileOpen_ = [&] { ticked = MatchCaseTicked(), help = HelpShown(), text = EditText(); };
    ASSERT_TRUE(Open("text").Ok());
    EXPECT_TRUE(ticked);
    EXPECT_TRUE(help);
    EXPECT_EQ(text, "text");
    EXPECT_EQ(EventCount("SearchHelp"), 1);
    EXPECT_EQ(EventCount("SearchRequest"), 0);

    ASSERT_TRUE(Set("FindCase", 0).Ok());
    ASSERT_TRUE(Set("SearchHelp", 0).Ok());
    Press(Button::Help);
    whileOpen_ = [&] { ticked = MatchCaseTicked(), help = HelpShown(); };
    ASSERT_TRUE(Open("text").Ok());
    EXPECT_FALSE(ticked);
    EXPECT_FALSE(help);
    EXPECT_EQ(EventCount("SearchHelp"), 1) << "no Help button to press";
}

// Cancel ends the waiting change; the dialog state is cleared, so the next
// change opens a new dialog and waits again.
TEST_F(FindDialogTest, CancelEndsTheWait) {
    Show("abc");
    Press(Button::Cancel);
    ASSERT_TRUE(Open("abc").Ok());
    EXPECT_EQ(idleCancels_, 0) << "the user's own Cancel ended it";
    EXPECT_EQ(FindDialogWindow(), 0);

    Type("b");
    Press(Button::FindNext);
    ASSERT_TRUE(Open("abc").Ok());
    EXPECT_EQ(outcomes_, std::vector<Outcome>({{1, 1, "b", 0}}));
    EXPECT_EQ(idleCancels_, 1);
}

// Escape in the box cancels too (the dialog's keys pass through the loop).
TEST_F(FindDialogTest, EscapeAndEnterWorkThroughTheLoop) {
    Show("x abc");
    Type("abc");
    whileOpen_ = [] {
        ScriptKeyPress(VK_RETURN);
        ScriptKeyPress(VK_ESCAPE);
    };
    ASSERT_TRUE(Open().Ok());
    EXPECT_EQ(outcomes_, std::vector<Outcome>({{2, 3, "abc", 0}}));
    EXPECT_EQ(idleCancels_, 0);
}

// With an empty box Find Next cannot be pressed; a Find Next notification
// with an empty text clears FindString and runs no search.
TEST_F(FindDialogTest, EmptyText) {
    Show("abc");
    ASSERT_TRUE(Set("FindString", "b").Ok());
    events_.clear();
    outcomes_.clear();
    Type("");
    Press(Button::FindNext);
    ASSERT_TRUE(Open("abc").Ok());
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(Text("FindString"), "abc");

    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(FINDREPLACE) + 2);
    const FARPTR far = GlobalLock(block);
    auto* fr = static_cast<FINDREPLACE*>(FarToNative(far));
    fr->lStructSize = sizeof(FINDREPLACE);
    fr->Flags = FR_FINDNEXT;
    fr->lpstrFindWhat = FarAdd(far, sizeof(FINDREPLACE));
    fr->wFindWhatLen = 1;
    whileOpen_ = [&] { SendMessage(Window(), RegisterWindowMessage(FINDMSGSTRING), 0, LPARAM(far)); };
    ASSERT_TRUE(Open("abc").Ok());
    GlobalUnlock(block);
    GlobalFree(block);
    EXPECT_EQ(Text("FindString"), "");
    EXPECT_TRUE(events_.empty());
}

// The control forgets the dialog of a destroyed owner, which ends the
// wait; the dialog window itself stays until its user closes it.
TEST_F(FindDialogTest, DestroyingTheOwnerEndsTheWait) {
    Show("abc");
    whileOpen_ = [this] { control_->Destroy(); };
    ASSERT_TRUE(Open("abc").Ok());
    EXPECT_EQ(idleCancels_, 0);
    const HWND left = FindDialogWindow();
    ASSERT_NE(left, 0);
    SendMessage(left, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindow(left));
}

// Another control going away leaves the dialog and the wait alone.
TEST_F(FindDialogTest, DestroyingAnotherControlKeepsTheDialog) {
    Show("abc");
    kvhost::PropError err;
    kvhost::Control* other = form_->CreateControl("Other", 10, 300, 200, 80, {}, &err);
    ASSERT_TRUE(err.Ok());
    HWND dialogAfter = 0;
    whileOpen_ = [&] {
        other->Destroy();
        dialogAfter = FindDialogWindow();
    };
    Type("c");
    Press(Button::FindNext);
    ASSERT_TRUE(Open("abc").Ok());
    EXPECT_NE(dialogAfter, 0);
    EXPECT_EQ(idleCancels_, 1) << "the wait went on until the user's Cancel";
    EXPECT_EQ(outcomes_, std::vector<Outcome>({{2, 1, "c", 0}}));
}

// A second control's SearchDialog while the dialog is open puts its text
// into the box, gives the box the focus and returns at once.
TEST_F(FindDialogTest, SecondControlRefreshesTheOpenDialog) {
    Show("abc def");
    kvhost::PropError err;
    kvhost::Control* second = form_->CreateControl("Second", 10, 300, 200, 80, {}, &err);
    ASSERT_TRUE(err.Ok());
    kvhost::PropError secondResult{-5, ""};
    std::string text;
    HWND focus = 0, edit = 0;
    const HWND firstWindow = Window();
    whileOpen_ = [&] {
        const HWND dialog = FindDialogWindow();
        SetFocus(firstWindow);
        secondResult = second->Set("SearchDialog", "def");
        text = EditText();
        focus = GetFocus();
        edit = FindDialogItem(IDC_FIND_WHAT);
        EXPECT_EQ(FindDialogWindow(), dialog) << "no second dialog";
    };
    ASSERT_TRUE(Open("abc").Ok());
    EXPECT_TRUE(secondResult.Ok());
    EXPECT_EQ(text, "def");
    EXPECT_NE(edit, 0);
    EXPECT_EQ(focus, edit) << "the box has the focus again";
    EXPECT_EQ(idleCancels_, 1);
}

// The dialog's record may name a second control that is destroyed later;
// the dialog then closes without a word to anyone. The first control's
// wait must end with it, even for a user who would wait for input forever.
TEST_F(FindDialogTest, DialogClosedWithoutNoticeEndsTheWait) {
    Show("abc def");
    kvhost::PropError err;
    kvhost::Control* second = form_->CreateControl("Second", 10, 300, 200, 80, {}, &err);
    ASSERT_TRUE(err.Ok());
    bool handedOver = false;
    int waitsWithoutDialog = 0;
    SetFrontendHooks({.idle = [&] {
        const HWND dialog = FindDialogWindow();
        if (dialog && !handedOver) {
            handedOver = true;
            EXPECT_TRUE(second->Set("SearchDialog", "def").Ok());
            second->Destroy();
            return ScriptFindDialogPress(Button::Cancel);
        }
        if (dialog) return false;
        if (++waitsWithoutDialog < 3) return true;  // the user keeps waiting
        ADD_FAILURE() << "the wait outlived its dialog";
        return false;
    }});
    ASSERT_TRUE(Open("abc").Ok());
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(waitsWithoutDialog, 0);
    EXPECT_EQ(FindDialogWindow(), 0);
}

// A dialog that no input can ever reach (no user, no script) is cancelled
// rather than waited for forever.
TEST_F(FindDialogTest, UnattendedDialogIsCancelled) {
    Show("abc");
    SetFrontendHooks({});
    ASSERT_TRUE(Open("abc").Ok());
    EXPECT_EQ(FindDialogWindow(), 0);
    EXPECT_EQ(Text("FindString"), "abc");
    EXPECT_TRUE(events_.empty());
}

// The box holds 80 characters: an 80-character SearchDialog opens with all
// of them, 81 are refused before any dialog, and typing stops at 80.
TEST_F(FindDialogTest, EightyCharacters) {
    Show("abc");
    const std::string eighty(80, 'a');
    std::string text;
    whileOpen_ = [&] { text = EditText(); };
    ASSERT_TRUE(Open(eighty).Ok());
    EXPECT_EQ(text, eighty);

    idleCancels_ = 0;
    EXPECT_EQ(Open(eighty + "a").number, ERR_INVALID_PROPERTY_VALUE);
    EXPECT_EQ(idleCancels_, 0) << "no dialog opened";

    Type(eighty + "bc");
    Press(Button::FindNext);
    ASSERT_TRUE(Open().Ok());
    ASSERT_EQ(outcomes_.size(), 1u);
    EXPECT_EQ(outcomes_[0].findString, eighty);
}

}  // namespace
}  // namespace searchtest
