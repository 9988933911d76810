/*
 * Exercises the life of windows from creation to destruction, and in between their tree, text,
 * geometry, visibility and stacking. Tests read what a window received from the fixture's message
 * log, often cleared first so that creation messages do not count. A function placed in handler()
 * sees messages as they arrive: returning true makes *r the answer, returning false leaves the
 * message to the normal handling. The expected sizes rest on a 1 pixel border, a 20 pixel caption
 * and 17 pixel scroll bars.
 */
#include <cstring>

#include "user_fixture.h"
#include "kv16/testing.h"

using Window = UserTest;

TEST_F(Window, CreationSendsNcCreateThenCreateWithTheCreateStruct) {
    const char* seenName = nullptr;
    int16_t seenCx = 0;
    // Both messages carry the create struct, so the values checked afterwards are those of the
    // later one, WM_CREATE.
    handler() = [&](HWND, UINT msg, WPARAM, LPARAM l, LRESULT*) {
        if (msg == WM_NCCREATE || msg == WM_CREATE) {
            CREATESTRUCT* cs = CreateStructFromLParam(l);
            EXPECT_NE(cs, nullptr);
            if (cs) seenName = cs->lpszName, seenCx = cs->cx;
        }
        return false;
    };
    HWND top = CreateWindow("Rec", "Form1", WS_CAPTION, 5, 5, 210, 100, 0, 0, 0, nullptr);
    ASSERT_TRUE(IsWindow(top));
    auto ids = Ids(Got(top));
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[0], WM_NCCREATE);
    EXPECT_EQ(ids[1], WM_CREATE);
    EXPECT_STREQ(seenName, "Form1");
    EXPECT_EQ(seenCx, 210);
    char text[16];
    // The returned length leaves out the terminator: 5 for "Form1".
    EXPECT_EQ(GetWindowText(top, text, sizeof text), 5);
    EXPECT_STREQ(text, "Form1");
}

TEST_F(Window, RefusedCreationLeavesNoWindow) {
    // The two messages refuse in different ways: WM_NCCREATE with 0, WM_CREATE with -1.
    struct Case {
        UINT refuseAt;
        LRESULT result;
    };
    for (Case c : {Case{WM_NCCREATE, 0}, Case{WM_CREATE, -1}}) {
        log().clear();
        handler() = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
            if (msg != c.refuseAt) return false;
            *r = c.result;
            return true;
        };
        HWND h = TopLevel();
        EXPECT_EQ(h, 0) << c.refuseAt;
        ASSERT_FALSE(log().empty());
        // Creation returned 0, so the handle the window had for a while can be taken only from the
        // log. It must be dead by now, and WM_NCDESTROY must have come last even for a window that
        // was never finished.
        EXPECT_FALSE(IsWindow(log().front().hwnd));
        EXPECT_EQ(log().back().msg, WM_NCDESTROY);
    }
}

TEST_F(Window, StyleChangedDuringNcCreateDecidesTheScrollBars) {
    // Adds the style bit while the window is still being created. The client area must be worked
    // out from the style as it stands after WM_NCCREATE, not from the one passed in, so the width
    // is 120 - 17 = 103.
    handler() = [](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
        if (msg == WM_NCCREATE) SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) | WS_VSCROLL);
        return false;
    };
    HWND top = TopLevel(0, 0, 0, 300, 200);
    HWND child = Child(top, WS_VISIBLE, 0, 0, 120, 90);
    RECT rc;
    GetClientRect(child, &rc);
    EXPECT_EQ(rc.right, 120 - 17);
    EXPECT_EQ(rc.bottom, 90);
    EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(Window, ClientAreaLessFrameCaptionAndBars) {
    struct Case {
        DWORD style;
        bool child;
        int16_t width, height;
    };
    // Each outer size is 120 by 90. A border takes 1 pixel from each side, giving 118 by 88; both
    // bars then take 17 each, giving 101 by 71. WS_CAPTION includes the border, so its height is
    // 90 - 2 - 20 = 68, and a vertical bar narrows 118 to 101.
    const Case cases[] = {
        {0, true, 120, 90},
        {WS_BORDER, true, 118, 88},
        {WS_VSCROLL, true, 103, 90},
        {WS_HSCROLL, true, 120, 73},
        {WS_BORDER | WS_VSCROLL | WS_HSCROLL, true, 101, 71},
        {WS_CAPTION, false, 118, 90 - 2 - 20},
        {WS_CAPTION | WS_VSCROLL, false, 101, 68},
    };
    HWND top = TopLevel(WS_VISIBLE, 0, 0, 400, 300);
    for (const Case& c : cases) {
        HWND h = c.child ? Child(top, c.style, 3, 4, 120, 90)
                         : CreateWindow("Rec", "", c.style, 3, 4, 120, 90, 0, 0, 0, nullptr);
        RECT rc;
        GetClientRect(h, &rc);
        EXPECT_EQ(rc.left, 0);
        EXPECT_EQ(rc.top, 0);
        EXPECT_EQ(rc.right, c.width) << std::hex << c.style;
        EXPECT_EQ(rc.bottom, c.height) << std::hex << c.style;
    }
}

TEST_F(Window, DestroyGoesDownThenNcDestroyComesBackUp) {
    HWND top = TopLevel();
    HWND child = Child(top);
    HWND grandchild = Child(child);
    log().clear();
    bool aliveDuringDestroy = false;
    handler() = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
        // The grandchild is the last to get WM_DESTROY. At that moment the top window, told first,
        // must still be a valid handle, as must the grandchild itself.
        if (msg == WM_DESTROY && h == grandchild) aliveDuringDestroy = IsWindow(top) && IsWindow(grandchild);
        return false;
    };
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> order;
    for (const LoggedMessage& m : log())
        if (m.msg == WM_DESTROY || m.msg == WM_NCDESTROY) order.push_back({m.hwnd, m.msg});
    // Parents hear WM_DESTROY before their children, and children hear WM_NCDESTROY before their
    // parents.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {top, WM_DESTROY},         {child, WM_DESTROY}, {grandchild, WM_DESTROY},
        {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(aliveDuringDestroy);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(grandchild));
    // A handle that has already been destroyed is refused.
    EXPECT_FALSE(DestroyWindow(top));
}

TEST_F(Window, PostedMessagesOfADestroyedWindowAreDropped) {
    HWND a = TopLevel();
    HWND b = TopLevel();
    PostMessage(a, WM_USER + 1, 0, 0);
    PostMessage(b, WM_USER + 2, 0, 0);
    DestroyWindow(a);
    MSG m;
    // The range from WM_USER to WM_USER + 10 keeps paint and other system messages out. The
    // message for a was posted first, so getting the one for b shows that a's was removed with its
    // window.
    ASSERT_TRUE(PeekMessage(&m, 0, WM_USER, WM_USER + 10, PM_REMOVE));
    EXPECT_EQ(m.hwnd, b);
    EXPECT_EQ(m.message, WM_USER + 2u);
    EXPECT_FALSE(PeekMessage(&m, 0, WM_USER, WM_USER + 10, PM_REMOVE));
    EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0));
}

TEST_F(Window, TreeQueriesAndWindowWords) {
    // Six extra bytes hold words at offsets 0, 2 and 4, so offset 4 is the last usable one and 6
    // lies outside.
    Register("Words", 0, 0, 6);
    HWND top = TopLevel();
    HWND first = Child(top, WS_VISIBLE, 0, 0, 10, 10, 7);
    // For a child window the menu argument carries the control id, which is how GetDlgItem finds
    // it by 8. WS_VISIBLE is left out on purpose for the last check.
    HWND second = CreateWindow("Words", "", WS_CHILD, 0, 0, 10, 10, top, HMENU(8), 0, nullptr);
    EXPECT_EQ(GetParent(first), top);
    EXPECT_EQ(GetParent(top), 0);
    EXPECT_EQ(GetDlgItem(top, 8), second);
    EXPECT_EQ(GetDlgCtrlID(first), 7);
    EXPECT_EQ(GetWindow(top, GW_CHILD), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), 0);
    // SetWindowWord returns the previous value: 0 at first, since extra bytes start cleared, then
    // 0xBEEF.
    EXPECT_EQ(SetWindowWord(second, 4, 0xBEEF), 0);
    EXPECT_EQ(GetWindowWord(second, 4), 0xBEEF);
    EXPECT_EQ(SetWindowWord(second, 4, 1), 0xBEEF);
    EXPECT_EQ(GetWindowWord(second, 6), 0) << "beyond cbWndExtra";
    EXPECT_FALSE(IsWindowVisible(second));
}

TEST_F(Window, TextGoesThroughTheWindowProcedure) {
    HWND top = TopLevel();
    log().clear();
    SetWindowText(top, "Hello world");
    EXPECT_EQ(Ids(Got(top)), std::vector<UINT>{WM_SETTEXT});
    EXPECT_EQ(GetWindowTextLength(top), 11);
    // Room for five characters and the terminator, so the text is cut to "Hello" and the result
    // counts what was copied, not the full 11.
    char small[6];
    EXPECT_EQ(GetWindowText(top, small, sizeof small), 5);
    EXPECT_STREQ(small, "Hello");
    // Compared with zero rather than an earlier count: neither setting nor reading the text may
    // leave a global block behind.
    EXPECT_EQ(GlobalLiveBlocks(), 0u);
}

TEST_F(Window, EnableShowAndMoveNotify) {
    HWND top = TopLevel();
    HWND child = Child(top, 0, 0, 0, 50, 40);
    log().clear();
    // EnableWindow tells whether the window was disabled before the call, so disabling an enabled
    // child gives false and enabling it again gives true.
    EXPECT_FALSE(EnableWindow(child, FALSE16));
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_TRUE(EnableWindow(child, TRUE16));
    auto enables = Got(child, WM_ENABLE);
    ASSERT_EQ(enables.size(), 2u);
    EXPECT_EQ(enables[0].wParam, 0);
    EXPECT_EQ(enables[1].wParam, 1);

    // The result is the earlier visibility, false for a child created without WS_VISIBLE.
    EXPECT_FALSE(ShowWindow(child, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    // Changes both position and size, from 50 by 40 at (0, 0) to 70 by 30 at (5, 6). Exactly one
    // WM_SIZE and one WM_MOVE are expected since the log was cleared, so showing the child must
    // not have sent either.
    MoveWindow(child, 5, 6, 70, 30, TRUE16);
    auto sizes = Got(child, WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(LoX(sizes[0].lParam), 70);
    EXPECT_EQ(HiY(sizes[0].lParam), 30);
    auto moves = Got(child, WM_MOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(LoX(moves[0].lParam), 5);
    RECT wr, tr;
    GetWindowRect(child, &wr);
    GetWindowRect(top, &tr);
    // Horizontally the parent's border adds 1 to the child's 5; vertically its border and caption
    // add 1 + 20 to the child's 6.
    EXPECT_EQ(wr.left, tr.left + 1 + 5) << "child positions are relative to the parent's client area";
    EXPECT_EQ(wr.top, tr.top + 1 + 20 + 6);
}

TEST_F(Window, WindowFromPointFindsTheTopmostEnabledChild) {
    HWND lower = TopLevel(WS_VISIBLE, 0, 0, 200, 200);
    HWND upper = TopLevel(WS_VISIBLE, 100, 100, 200, 200);
    HWND child = Child(upper, WS_VISIBLE, 10, 10, 30, 30);
    HWND disabled = Child(upper, WS_VISIBLE | WS_DISABLED, 60, 10, 30, 30);
    // The point (50, 50) lies in lower alone, while (150, 150) lies in both top-level windows. The
    // child starts about 10 pixels into upper and is 30 wide, so (115, 115) hits it, and (600,
    // 400) is outside both windows.
    EXPECT_EQ(WindowFromPoint({50, 50}), lower);
    EXPECT_EQ(WindowFromPoint({150, 150}), upper) << "the later top-level window lies above";
    EXPECT_EQ(WindowFromPoint({115, 115}), child);
    EXPECT_EQ(WindowFromPoint({165, 115}), upper) << "a disabled child passes the point to its parent";
    EXPECT_EQ(WindowFromPoint({600, 400}), GetDesktopWindow());
    (void)disabled;
}

// A modeless dialog owned by a form stays above it when the form is activated
// again (a click on the form must not bury the dialog).
TEST_F(Window, ActivatingAnOwnerKeepsItsOwnedWindowsAbove) {
    HWND form = TopLevel(WS_VISIBLE, 0, 0, 300, 300);
    HWND other = TopLevel(WS_VISIBLE, 400, 0, 100, 100);
    // With WS_POPUP, form is the owner rather than the parent, so the position is in screen
    // coordinates: the dialog covers x from 50 to 149 and y from 50 to 129.
    HWND dialog = CreateWindow("Rec", "Find", WS_POPUP | WS_VISIBLE, 50, 50, 100, 80, form, 0, 0, nullptr);
    ASSERT_NE(dialog, 0);
    // Activates another window first, so that activating form is a real change that raises it.
    SetActiveWindow(other);
    SetActiveWindow(form);
    // Both form and dialog contain (60, 60), so this point shows which is on top; (10, 10) lies in
    // form alone. Keeping the dialog above must not make it the active window.
    EXPECT_EQ(WindowFromPoint({60, 60}), dialog);
    EXPECT_EQ(WindowFromPoint({10, 10}), form);
    EXPECT_EQ(GetActiveWindow(), form);
}
