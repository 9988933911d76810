// The dialog stays where its user can reach it: above its owner's form, and
// scripted presses land on its buttons even when a window lies over them.
#include "commdlg_fixture.h"

namespace {

HWND WindowAtCentreOf(HWND item) {
    RECT r;
    GetWindowRect(item, &r);
    return WindowFromPoint(POINT{int16_t((r.left + r.right) / 2), int16_t((r.top + r.bottom) / 2)});
}

}  // namespace

TEST_F(FindDialogTest, OpensAboveEveryWindowAndStaysAboveItsOwnersForm) {
    const HWND other = TopLevel(WS_CAPTION | WS_VISIBLE, 0, 0, 640, 480);
    ASSERT_NE(Open(), 0);
    EXPECT_EQ(WindowAtCentreOf(Item(IDC_FIND_CANCEL)), Item(IDC_FIND_CANCEL)) << "on top when created";
    EXPECT_EQ(GetActiveWindow(), dialog);

    const std::pair<const char*, std::function<void()>> ways[] = {
        {"focus moved to the owner", [&] { SetFocus(owner); }},
        {"the owner clicked", [&] {
             ScriptMouseAt(owner, InputKind::MouseDown, 5, 5);
             ScriptMouseAt(owner, InputKind::MouseUp, 5, 5);
             RunLoop();
         }},
    };
    for (const auto& [label, bringFormForward] : ways) {
        SCOPED_TRACE(label);
        SetActiveWindow(dialog);
        bringFormForward();
        EXPECT_EQ(GetActiveWindow(), form);
        EXPECT_EQ(WindowAtCentreOf(Item(IDC_FIND_CANCEL)), Item(IDC_FIND_CANCEL));
    }
    DestroyWindow(other);
    DestroyWindow(dialog);
}

// A press acts as a user who first brings the dialog forward, so it never
// misses and nothing has to try again.
TEST_F(FindDialogTest, ScriptedPressesLandOnACoveredDialog) {
    // (Raising the owner's form no longer covers it: owned windows stay above their owner.)
    const std::pair<const char*, std::function<void()>> covers[] = {
        {"an unrelated window opened over it", [&] { TopLevel(WS_CAPTION | WS_VISIBLE, 0, 0, 640, 480); }},
    };
    for (const auto& [label, cover] : covers) {
        SCOPED_TRACE(label);
        notices().clear();
        ASSERT_NE(Open(kControlFlags, "abc"), 0);
        cover();
        ASSERT_NE(WindowAtCentreOf(Item(IDC_FIND_NEXT)), Item(IDC_FIND_NEXT)) << "the cover lies over the button";
        ASSERT_TRUE(ScriptFindDialogMatchCase(true));
        RunLoop();
        EXPECT_EQ(SendMessage(Item(IDC_MATCH_CASE), BM_GETCHECK, 0, 0), 1);
        Press(FindDialogButton::FindNext);
        cover();
        Press(FindDialogButton::Cancel);
        ASSERT_EQ(notices().size(), 2u);
        EXPECT_EQ(notices()[0].flags, kControlFlags | FR_MATCHCASE | FR_FINDNEXT);
        EXPECT_EQ(notices()[1].flags & FR_DIALOGTERM, FR_DIALOGTERM);
        EXPECT_FALSE(IsWindow(dialog));
    }
}
