// Pending user actions on the Find dialog: queued before it opens, played
// in order from the idle hook by the dialog's own loop.
#include "commdlg_fixture.h"
#include "kv16/testing.h"

namespace {

// The kind decides which other field counts: the text here, the switch or the button in the two
// helpers below.
FindDialogAction TypeAction(const std::string& text) {
    FindDialogAction a;
    a.kind = FindDialogAction::Kind::Type;
    a.text = text;
    return a;
}
FindDialogAction CaseAction(bool on) {
    FindDialogAction a;
    a.kind = FindDialogAction::Kind::MatchCase;
    a.on = on;
    return a;
}
FindDialogAction PressAction(FindDialogButton b) {
    FindDialogAction a;
    a.kind = FindDialogAction::Kind::Press;
    a.button = b;
    return a;
}

// The second CaseAction(true) finds the box already on, and the press after the empty text finds
// Find Next disabled. Both are passed over, so ten actions give three notices: "abc" with match
// case, "xyz" without, and the closing one.
TEST_F(FindDialogTest, QueuedActionsWaitForTheDialogAndPlayInOrder) {
    for (const FindDialogAction& a :
         {TypeAction("abc"), CaseAction(true), PressAction(FindDialogButton::FindNext), CaseAction(true),
          TypeAction(""), PressAction(FindDialogButton::FindNext), TypeAction("xyz"), CaseAction(false),
          PressAction(FindDialogButton::FindNext), PressAction(FindDialogButton::Cancel)})
        QueueFindDialogAction(a);
    SetFrontendHooks({.idle = FindDialogIdleHook()});
    EXPECT_FALSE(PlayNextFindDialogAction());  // no dialog yet: the actions keep waiting
    EXPECT_EQ(PendingFindDialogActions(), 10u);

    ASSERT_NE(Open(kControlFlags, "old"), 0);
    RunLoop();
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(PendingFindDialogActions(), 0u);
    ASSERT_EQ(notices().size(), 3u);
    EXPECT_EQ(notices()[0].flags, kControlFlags | FR_FINDNEXT | FR_MATCHCASE);
    EXPECT_EQ(notices()[0].text, "abc");
    EXPECT_EQ(notices()[1].flags, kControlFlags | FR_FINDNEXT);
    EXPECT_EQ(notices()[1].text, "xyz");
    // Cancel must report the end of the dialog without the find flag of the search before it.
    EXPECT_EQ(notices()[2].flags & (FR_FINDNEXT | FR_DIALOGTERM), FR_DIALOGTERM);
    EXPECT_EQ(BeepCount(), 0u);  // the press on the disabled Find Next did nothing
}

TEST_F(FindDialogTest, TheWrappedIdleHookRunsWhenNoActionIsLeft) {
    int calls = 0;
    // Called once the queue is empty. If it ran earlier, its Cancel would close the dialog before
    // "abc" was searched for, and the first notice below would be missing.
    SetFrontendHooks({.idle = FindDialogIdleHook([&calls] {
        ++calls;
        return ScriptFindDialogPress(FindDialogButton::Cancel);  // a runner ending the wait
    })});
    QueueFindDialogAction(TypeAction("abc"));
    QueueFindDialogAction(PressAction(FindDialogButton::FindNext));
    ASSERT_NE(Open(), 0);
    RunLoop();
    EXPECT_FALSE(IsWindow(dialog));
    ASSERT_EQ(notices().size(), 2u);
    EXPECT_EQ(notices()[0].text, "abc");
    EXPECT_EQ(notices()[1].flags & FR_DIALOGTERM, FR_DIALOGTERM);
    EXPECT_GE(calls, 1);
}

TEST_F(FindDialogTest, ActionsWithNothingToDoAreSkipped) {
    // The box is set but hidden, and FR_SHOWHELP is not asked for, so neither the case action nor
    // the Help press has a control to work on.
    ASSERT_NE(Open(kControlFlags | FR_MATCHCASE | FR_HIDEMATCHCASE, "abc"), 0);
    EXPECT_FALSE(ScriptFindDialogMatchCase(false));  // the box is hidden
    EXPECT_FALSE(ScriptFindDialogPress(FindDialogButton::Help));
    QueueFindDialogAction(PressAction(FindDialogButton::Help));
    QueueFindDialogAction(CaseAction(false));
    // False here with an empty queue after it: with the dialog open, actions that can do nothing
    // are dropped, whereas without a dialog they are kept.
    EXPECT_FALSE(PlayNextFindDialogAction());
    EXPECT_EQ(PendingFindDialogActions(), 0u);
    // The skipped actions must not leave scripted input behind either.
    EXPECT_FALSE(ScriptInputPending());
}

}  // namespace
