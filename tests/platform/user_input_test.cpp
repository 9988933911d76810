/*
 * Tests how scripted mouse and keyboard input turns into window messages: hit testing, capture,
 * scroll bars, key state, focus, double-clicks and dialog keys. A test queues input with the
 * scripting calls, pumps the queue, and then compares what the recording procedure logged or what
 * its own handler collected. Nothing is delivered until the queue is pumped or peeked, so
 * expectations come after that step. The fixtures build their windows, pump away the creation
 * traffic and clear the log, so that a test sees just its own messages. Tests about timing switch
 * to the virtual clock before they send input.
 */
#include <string>

#include "user_fixture.h"

class Input : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        form = TopLevel(WS_VISIBLE | WS_CLIPCHILDREN, 20, 20, 400, 300);
        // The view lies inside the form with room on all sides, so a point slightly outside the
        // view, such as (-7, -20), is still on the form, at (43, 20).
        view = Child(form, WS_VISIBLE, 50, 40, 200, 150);
        // Lets the first paints run now; clearing the log afterwards leaves a clean start for the
        // test.
        PumpMessages();
        log().clear();
    }
    // Client-area mouse messages only. Presses on a caption or scroll bar have non-client message
    // numbers outside this range and are left out.
    static std::vector<LoggedMessage> Mouse(HWND h) {
        std::vector<LoggedMessage> out;
        for (const LoggedMessage& m : Got(h))
            if (m.msg >= WM_MOUSEFIRST && m.msg <= WM_MOUSELAST) out.push_back(m);
        return out;
    }
    HWND form = 0, view = 0;
};

TEST_F(Input, MouseGoesToTheWindowUnderThePointerInClientCoordinates) {
    Script(view, InputKind::MouseDown, 12, 34);
    PumpMessages();
    auto m = Mouse(view);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].msg, WM_LBUTTONDOWN);
    EXPECT_EQ(m[0].wParam, MK_LBUTTON);
    EXPECT_EQ(LoX(m[0].lParam), 12);
    EXPECT_EQ(HiY(m[0].lParam), 34);
}

TEST_F(Input, CaptureGetsMovesOutsideWithNegativeCoordinates) {
    SetCapture(view);
    EXPECT_EQ(GetCapture(), view);
    Script(view, InputKind::MouseMove, -7, -20);
    // The view is 200 by 150, so this point is beyond its right and bottom edges. Capture still
    // delivers it, in the view's own coordinates and not clamped.
    Script(view, InputKind::MouseMove, 250, 400);
    PumpMessages();
    auto m = Mouse(view);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(LoX(m[0].lParam), -7);
    EXPECT_EQ(HiY(m[0].lParam), -20);
    EXPECT_EQ(LoX(m[1].lParam), 250);
    EXPECT_EQ(HiY(m[1].lParam), 400);
    ReleaseCapture();
    // The same point as the first move, now without capture, so hit testing decides and the form
    // gets it.
    Script(view, InputKind::MouseMove, -7, -20);
    PumpMessages();
    EXPECT_EQ(Mouse(view).size(), 2u) << "without capture the move belongs to the form";
    EXPECT_EQ(Mouse(form).size(), 1u);
}

TEST_F(Input, FilteredPeekSeesAReleaseStillInTheInputStream) {
    SetCapture(view);
    Script(view, InputKind::MouseMove, 5, 5);
    Script(view, InputKind::MouseUp, 5, 5);
    MSG m;
    // The filter has to look past the move queued before the release. PM_NOREMOVE leaves both in
    // place, so the unfiltered peek below must return the move first.
    EXPECT_TRUE(PeekMessage(&m, 0, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE));
    EXPECT_EQ(m.hwnd, view);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_MOUSEMOVE) << "order is kept";
}

class ScrollBarInput : public Input {
protected:
    void SetUp() override {
        Input::SetUp();
        // Vertical bar at client x 183..200 of `view`: arrows 0..17 and
        // 133..150, track 17..133, thumb 17 px.
        SetWindowLong(view, GWL_STYLE, GetWindowLong(view, GWL_STYLE) | WS_VSCROLL);
        // With 100 positions from 0 to 99 and 99 px of free track, one pixel of thumb travel
        // equals one position.
        SetScrollRange(view, SB_VERT, 0, 99, FALSE16);
        SetScrollPos(view, SB_VERT, 0, FALSE16);
        // Records the scroll codes and, as an application would, stores the thumb position itself.
        // Line and page codes are recorded without moving anything, so the thumb stays where the
        // test put it. Returning false lets default handling continue.
        handler() = [this](HWND h, UINT msg, WPARAM code, LPARAM l, LRESULT*) {
            if (h == view && msg == WM_VSCROLL) {
                codes.push_back(code);
                positions.push_back(int16_t(LOWORD(DWORD(l))));
                // In a 16-bit scroll message the high word holds the handle of a scroll bar
                // control; it is zero for a bar that belongs to the window.
                EXPECT_EQ(HIWORD(DWORD(l)), 0);
                if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) SetScrollPos(h, SB_VERT, int16_t(LOWORD(DWORD(l))), TRUE16);
            }
            return false;
        };
    }
    // Window coordinates on the bar; the bar lies right of the client area.
    void On(InputKind kind, int16_t y) { Script(view, kind, 183 + 8, y); }
    std::vector<WPARAM> codes;
    std::vector<int16_t> positions;
};

TEST_F(ScrollBarInput, PressesOnArrowsAndTrackSendTheirCodesThenEndScroll) {
    struct Case {
        int16_t y;
        std::vector<WPARAM> expected;
    };
    const Case cases[] = {
        {5, {SB_LINEUP, SB_ENDSCROLL}},
        {145, {SB_LINEDOWN, SB_ENDSCROLL}},
        {100, {SB_PAGEDOWN, SB_ENDSCROLL}},
    };
    // The position stays 0 throughout, with the thumb at 17..34. So y 100 is on the track below
    // the thumb and pages down in the third case.
    for (const Case& c : cases) {
        codes.clear();
        On(InputKind::MouseDown, c.y);
        On(InputKind::MouseUp, c.y);
        PumpMessages();
        EXPECT_EQ(codes, c.expected) << c.y;
    }
    // Position 99 puts the thumb at 116..133, so y 30 is now on the track above it and the press
    // pages up.
    SetScrollPos(view, SB_VERT, 99, FALSE16);
    codes.clear();
    On(InputKind::MouseDown, 30);
    On(InputKind::MouseUp, 30);
    PumpMessages();
    EXPECT_EQ(codes, (std::vector<WPARAM>{SB_PAGEUP, SB_ENDSCROLL})) << "above a thumb at the bottom";
    EXPECT_TRUE(Mouse(view).empty()) << "the bar is not client area";
}

TEST_F(Input, HorizontalBarSendsHScroll) {
    HWND bar = Child(form, WS_VISIBLE | WS_HSCROLL, 10, 200, 150, 60);
    std::vector<WPARAM> codes;
    // Checks in passing that the horizontal bar does not also send the vertical message.
    handler() = [&](HWND h, UINT msg, WPARAM code, LPARAM, LRESULT*) {
        if (h == bar && msg == WM_HSCROLL) codes.push_back(code);
        EXPECT_FALSE(h == bar && msg == WM_VSCROLL);
        return false;
    };
    // Bar at client y 43..60: left arrow 0..17, right arrow 133..150.
    for (int16_t x : {5, 140}) {
        // The window is 60 high and the bar 17, so y 50 falls within the bar.
        Script(bar, InputKind::MouseDown, x, 50);
        Script(bar, InputKind::MouseUp, x, 50);
    }
    PumpMessages();
    EXPECT_EQ(codes, (std::vector<WPARAM>{SB_LINELEFT, SB_ENDSCROLL, SB_LINERIGHT, SB_ENDSCROLL}));
}

// The track is 116 px long and the thumb 17, which leaves 99 px for 99 steps. The grab point 8 px
// into the thumb is kept during the drag: a pointer at 75 puts the thumb top at 67, and 67 - 17
// gives position 50.
TEST_F(ScrollBarInput, DraggingTheThumbTracksThenSetsThePosition) {
    On(InputKind::MouseDown, 25);  // on the thumb (17..34), 8 px into it
    On(InputKind::MouseMove, 75);  // thumb top at 67: offset 50 of a 99-px span
    On(InputKind::MouseMove, 300);  // far below: clamped to the maximum
    On(InputKind::MouseUp, 300);
    PumpMessages();
    EXPECT_EQ(codes, (std::vector<WPARAM>{SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
    // The handler records a position for the closing SB_ENDSCROLL as well, hence four entries; the
    // value of that last one is not checked.
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_EQ(positions[0], 50);
    EXPECT_EQ(positions[1], 99);
    EXPECT_EQ(positions[2], 99);
    // The handler's own SetScrollPos calls stored this value.
    EXPECT_EQ(GetScrollPos(view, SB_VERT), 99);
}

TEST_F(ScrollBarInput, HeldArrowRepeatsOnTheClock) {
    // The clock must be virtual before the press, because the repeat delay is measured from it.
    UseVirtualClock(true);
    On(InputKind::MouseDown, 145);
    PumpMessages();
    EXPECT_EQ(codes.size(), 1u);
    AdvanceClock(399);
    PumpMessages();
    EXPECT_EQ(codes.size(), 1u) << "first repeat after 400 ms";
    // Completes exactly 400 ms since the press. Together with the check at 399 ms this pins the
    // delay to the millisecond.
    AdvanceClock(1);
    PumpMessages();
    EXPECT_EQ(codes.size(), 2u);
    AdvanceClock(50);
    PumpMessages();
    EXPECT_EQ(codes.size(), 3u) << "then every 50 ms";
    // The button is still down here, so the repeat is merely suspended. The release later must
    // still produce SB_ENDSCROLL.
    On(InputKind::MouseMove, 100);  // off the arrow: no repeat
    PumpMessages();
    AdvanceClock(50);
    PumpMessages();
    EXPECT_EQ(codes.size(), 3u);
    On(InputKind::MouseUp, 100);
    PumpMessages();
    EXPECT_EQ(codes, (std::vector<WPARAM>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
    AdvanceClock(1000);
    PumpMessages();
    EXPECT_EQ(codes.size(), 4u) << "the release stopped the timer";
}

TEST_F(Input, KeyStateFollowsKeyMessagesAsTheyAreTaken) {
    struct Case {
        bool ctrl;
        bool ctrlSeenDown;
    };
    for (Case c : {Case{true, true}, Case{false, false}}) {
        SetFocus(view);
        std::vector<bool> seen;
        // Asks for the key state while the Insert message is being handled, which is when an
        // application would look for Ctrl+Insert. A negative value means that the key is down.
        handler() = [&](HWND h, UINT msg, WPARAM vk, LPARAM, LRESULT*) {
            if (h == view && msg == WM_KEYDOWN && vk == VK_INSERT) seen.push_back(GetKeyState(VK_CONTROL) < 0);
            return false;
        };
        ScriptKeyPress(VK_INSERT, c.ctrl);
        // The state changes as key messages are taken from the queue and not when they are queued,
        // so Ctrl still reads as up here.
        EXPECT_FALSE(GetKeyState(VK_CONTROL) < 0) << "scripting alone changes nothing";
        PumpMessages();
        EXPECT_EQ(seen, std::vector<bool>{c.ctrlSeenDown});
        EXPECT_FALSE(GetKeyState(VK_CONTROL) < 0) << "released at the end";
    }
}

TEST_F(Input, RepeatedKeyDownsCarryThePreviousStateBit) {
    SetFocus(view);
    // The last argument is the number of key-downs. Three downs share a single release, as with a
    // held key.
    ScriptKeyPress(VK_DOWN, false, false, false, 3);
    PumpMessages();
    auto downs = Got(view, WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 3u);
    // Bit 30 of lParam tells whether the key was already down. It is clear for the first press and
    // set for the repeats.
    EXPECT_FALSE(downs[0].lParam & (1 << 30));
    EXPECT_TRUE(downs[1].lParam & (1 << 30));
    EXPECT_TRUE(downs[2].lParam & (1 << 30));
    EXPECT_EQ(Got(view, WM_KEYUP).size(), 1u);
}

TEST_F(Input, TranslationAndTypedTextGiveEachCharacterOnce) {
    SetFocus(view);
    // The second flag is Shift: it gives a capital A here and turns 1 into an exclamation mark
    // below, while B without it comes out in lower case.
    ScriptKeyPress('A', false, true);
    ScriptKeyPress('B');
    ScriptKeyPress('1', false, true);
    ScriptText("Hi, 2");
    PumpMessages();
    std::string typed;
    // A character delivered twice, once by translation and once by the script, would show up here
    // as a doubled letter.
    for (const LoggedMessage& m : Got(view, WM_CHAR)) typed += char(m.wParam);
    EXPECT_EQ(typed, "Ab!Hi, 2");
}

TEST_F(Input, FocusChangeSendsKillThenSetAndKeysFollowIt) {
    HWND other = Child(form, WS_VISIBLE, 300, 10, 50, 50);
    // SetFocus returns the previous holder, which is 0 as no window has had the focus yet.
    EXPECT_EQ(SetFocus(view), 0);
    log().clear();
    EXPECT_EQ(SetFocus(other), view);
    // Exactly two messages: the old window is told first, and each message names the other window
    // in wParam.
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[0].hwnd, view);
    EXPECT_EQ(log()[0].msg, WM_KILLFOCUS);
    EXPECT_EQ(log()[0].wParam, other);
    EXPECT_EQ(log()[1].hwnd, other);
    EXPECT_EQ(log()[1].msg, WM_SETFOCUS);
    EXPECT_EQ(log()[1].wParam, view);
    EXPECT_EQ(GetFocus(), other);
    ScriptKeyPress(VK_F3);
    PumpMessages();
    EXPECT_EQ(Got(other, WM_KEYDOWN).size(), 1u);
    EXPECT_TRUE(Got(view, WM_KEYDOWN).empty());
    DestroyWindow(other);
    // The focus does not fall back to the view when its holder is destroyed.
    EXPECT_EQ(GetFocus(), 0);
}

TEST_F(Input, DoubleClicksNeedTheClassStyleAndCloseTiming) {
    // "Rec" is registered without CS_DBLCLKS, so a second class is needed to receive generated
    // double-clicks.
    Register("Dbl", CS_DBLCLKS, 0);
    HWND dbl = CreateWindow("Dbl", "", WS_CHILD | WS_VISIBLE, 260, 40, 60, 60, form, 0, 0, nullptr);
    UseVirtualClock(true);
    // Both presses are injected before the queue is pumped. The gap between them can therefore be
    // told only from the time an event gets when it is made or injected, not from when it is read.
    auto press = [](HWND h, int16_t x) {
        InjectInput(MouseEventAt(h, InputKind::MouseDown, x, 10));
        InjectInput(MouseEventAt(h, InputKind::MouseUp, x, 10));
    };
    struct Case {
        HWND* target;
        DWORD gapMs;
        int16_t secondX;
        UINT second;
    };
    // The cases are, in order: close in time and place, too late, too far away (10 px), and a
    // class without the style.
    const Case cases[] = {
        {&dbl, 300, 10, WM_LBUTTONDBLCLK},
        {&dbl, 501, 10, WM_LBUTTONDOWN},
        {&dbl, 100, 20, WM_LBUTTONDOWN},
        {&view, 100, 10, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        // Keeps the first press from pairing with the last press of the previous case, which may
        // have hit the same window at the same spot.
        AdvanceClock(2000);
        log().clear();
        press(*c.target, 10);
        AdvanceClock(c.gapMs);
        press(*c.target, c.secondX);
        PumpMessages();
        auto m = Mouse(*c.target);
        // Down, up, down, up: index 2 is the second press.
        ASSERT_EQ(m.size(), 4u);
        EXPECT_EQ(m[2].msg, c.second) << c.gapMs << " " << c.secondX;
    }
    log().clear();
    // The view's class lacks CS_DBLCLKS, yet the message arrives, because a scripted double-click
    // is not derived from two presses.
    Script(view, InputKind::MouseDblClk, 5, 5, MouseButton::Right);
    PumpMessages();
    EXPECT_EQ(Ids(Mouse(view)), std::vector<UINT>{WM_RBUTTONDBLCLK}) << "scripted double-clicks are taken as said";
}

class Dialog : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        dialog = TopLevel(WS_CAPTION | WS_VISIBLE, 50, 50, 300, 150);
        // The order of creation is the tab order: edit, ok, cancel. The label has no WS_TABSTOP
        // and is skipped. The buttons have the ids 1 and 2, which are IDOK and IDCANCEL.
        edit = Child(dialog, WS_VISIBLE | WS_TABSTOP, 10, 10, 150, 20, 100);
        label = Child(dialog, WS_VISIBLE, 10, 40, 150, 20, 101);
        ok = Child(dialog, WS_VISIBLE | WS_TABSTOP, 200, 10, 80, 24, 1);
        cancel = Child(dialog, WS_VISIBLE | WS_TABSTOP, 200, 40, 80, 24, 2);
        // The children are plain recording windows, so they answer WM_GETDLGCODE here to pass for
        // a default and an ordinary push button. All other messages take the default path.
        handler() = [this](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* r) {
            if (msg != WM_GETDLGCODE) return false;
            *r = h == ok ? DLGC_DEFPUSHBUTTON | DLGC_BUTTON : h == cancel ? DLGC_UNDEFPUSHBUTTON | DLGC_BUTTON : 0;
            return true;
        };
        SetFocus(edit);
        PumpMessages();
        log().clear();
    }
    // The loop of a modeless dialog's owner.
    void RunDialogLoop() {
        // IsDialogMessage goes first and handles the dialog's keys itself. A message it has taken
        // must not be translated or dispatched again, or a Tab would also be typed into the edit
        // window. The loop ends when the queue is empty.
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
            if (!IsDialogMessage(dialog, &m)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
    }
    std::vector<WPARAM> Commands() {
        std::vector<WPARAM> ids;
        for (const LoggedMessage& m : Got(dialog, WM_COMMAND)) ids.push_back(m.wParam);
        return ids;
    }
    HWND dialog = 0, edit = 0, label = 0, ok = 0, cancel = 0;
};

TEST_F(Dialog, TabCyclesThroughTabStopsBothWays) {
    // Starts from the edit window. The third step wraps from the last tab stop to the first, and
    // the fourth wraps backwards.
    const std::vector<std::pair<bool, HWND*>> steps = {
        {false, &ok}, {false, &cancel}, {false, &edit}, {true, &cancel}, {true, &ok}};
    for (auto [shift, expected] : steps) {
        ScriptKeyPress(VK_TAB, false, shift);
        RunDialogLoop();
        EXPECT_EQ(GetFocus(), *expected);
    }
    EXPECT_TRUE(Got(edit, WM_CHAR).empty()) << "the tab is not typed";
}

TEST_F(Dialog, EnterPressesTheDefaultButtonAndEscapeCancels) {
    ScriptKeyPress(VK_RETURN);
    ScriptKeyPress(VK_ESCAPE);
    RunDialogLoop();
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{IDOK, IDCANCEL}));
    auto cmds = Got(dialog, WM_COMMAND);
    // The low word of a 16-bit WM_COMMAND lParam is the handle of the control, so the command
    // names the button although the focus was elsewhere.
    EXPECT_EQ(LOWORD(DWORD(cmds[0].lParam)), ok);
    SetFocus(cancel);
    ScriptKeyPress(VK_RETURN);
    RunDialogLoop();
    // The log is not cleared in between, so the third entry is the new one. Enter gives IDCANCEL
    // here because the cancel button has the focus, which overrides the default button.
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{IDOK, IDCANCEL, IDCANCEL})) << "a focused button is the one pressed";
}

TEST_F(Dialog, OtherKeysReachTheFocusAndOtherWindowsAreNotItsBusiness) {
    ScriptText("x");
    RunDialogLoop();
    EXPECT_EQ(Got(edit, WM_CHAR).size(), 1u);
    HWND outsider = TopLevel();
    // Built by hand with a key the dialog would normally take. It is refused because its window is
    // neither the dialog nor one of its children.
    MSG m{outsider, WM_KEYDOWN, VK_TAB, 1, 0, {}};
    EXPECT_FALSE(IsDialogMessage(dialog, &m));
}
