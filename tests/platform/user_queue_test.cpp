/*
 * Tests the message queue: filters, the order in which posted messages, paints and timers come
 * out, waiting, quitting and the idle hook. Two windows with no paint pending let the tests tell
 * messages apart by window as well as by number. Posted messages come first, then paints, then
 * timers, and the idle hook gets its turn when an unfiltered peek finds nothing. Timer tests turn
 * on the virtual clock before setting a timer, so due times are exact and do not depend on real
 * time.
 */
#include "kv16/frontend.h"
#include "user_fixture.h"

class Queue : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        a = TopLevel();
        b = TopLevel();
        // Without this the pending first paints would turn up in peeks that expect an empty queue.
        PumpMessages();  // the first paints
        log().clear();
    }
    HWND a = 0, b = 0;
};

TEST_F(Queue, PeekWithoutRemovingSeesPostedMessagesThroughFilters) {
    PostMessage(a, WM_MOUSEMOVE, 0, 1);
    PostMessage(b, WM_LBUTTONUP, 0, 2);
    struct Case {
        HWND hwnd;
        UINT min, max;
        bool found;
        LPARAM lParam;
    };
    // A zero window or a 0, 0 range means no restriction. None of these peeks removes anything, so
    // all cases see the same two messages; lParam tells which one was found.
    const Case cases[] = {
        {0, 0, 0, true, 1},
        {b, 0, 0, true, 2},
        {0, WM_LBUTTONUP, WM_LBUTTONUP, true, 2},
        {a, WM_LBUTTONUP, WM_LBUTTONUP, false, 0},
        {0, WM_KEYFIRST, WM_KEYLAST, false, 0},
    };
    for (const Case& c : cases) {
        MSG m{};
        EXPECT_EQ(bool(PeekMessage(&m, c.hwnd, c.min, c.max, PM_NOREMOVE)), c.found) << c.hwnd << " " << c.min;
        if (c.found) {
            EXPECT_EQ(m.lParam, c.lParam);
        }
    }
    MSG m;
    // Takes the later message out from behind the earlier one, which must stay in the queue.
    ASSERT_TRUE(PeekMessage(&m, 0, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&m, 0, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_MOUSEMOVE);
}

TEST_F(Queue, PaintIsSynthesizedOnlyWhenTheQueueIsEmpty) {
    InvalidateRect(a, nullptr, FALSE16);
    PostMessage(b, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_USER);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    EXPECT_EQ(m.hwnd, a);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT) << "still pending until the window validates";
    // A WM_PAINT is not stored in the queue but made up while a window has an update region.
    // Removing it changes nothing; the default handling reached through this call validates the
    // window and so ends it.
    DispatchMessage(&m);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
}

TEST_F(Queue, PaintsComeBeforeTimers) {
    UseVirtualClock(true);
    SetTimer(a, 5, 100, nullptr);
    InvalidateRect(b, nullptr, FALSE16);
    // Now the timer is due and a paint is pending at once, so the next peek shows which has
    // priority.
    AdvanceClock(100);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    DispatchMessage(&m);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 5);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE)) << "not due again until a full period passed";
    AdvanceClock(99);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    // Completes one full period of 100 ms since the timer last fired.
    AdvanceClock(1);
    EXPECT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_TRUE(KillTimer(a, 5));
    AdvanceClock(1000);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(Queue, GetMessageWaitsForATimerAndEndsAtQuit) {
    UseVirtualClock(true);
    const DWORD start = GetTickCount();
    SetTimer(a, 1, 250, nullptr);
    MSG m;
    // Nobody advances the clock here: GetMessage itself moves the virtual clock on to the due
    // time, as the 250 ms check below shows.
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(GetTickCount() - start, 250u);
    KillTimer(a, 1);
    PostQuitMessage(3);
    // GetMessage returns false for WM_QUIT but still fills in the message, with the exit code in
    // wParam.
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3);
}

// What an idle wait may sleep: until the soonest timer of any window, none
// when no timer is set, nothing once one is past due.
TEST_F(Queue, NextTimerInIsTheTimeToTheSoonestTimer) {
    UseVirtualClock(true);
    DWORD ms = 12345;
    EXPECT_FALSE(NextTimerIn(&ms));
    SetTimer(a, 1, 250, nullptr);
    SetTimer(b, 2, 100, nullptr);
    ASSERT_TRUE(NextTimerIn(&ms));
    EXPECT_EQ(ms, 100u);
    AdvanceClock(30);
    ASSERT_TRUE(NextTimerIn(&ms));
    EXPECT_EQ(ms, 70u);
    // 530 ms have passed in all, so both timers are overdue and the wait is reported as 0 and not
    // as a negative time.
    AdvanceClock(500);
    ASSERT_TRUE(NextTimerIn(&ms));
    EXPECT_EQ(ms, 0u) << "past due";
    MSG m;
    // The window filters take one timer message from each window. Both periods then start anew
    // from the current time, so b is next, after 100 ms.
    ASSERT_TRUE(PeekMessage(&m, b, WM_TIMER, WM_TIMER, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&m, a, WM_TIMER, WM_TIMER, PM_REMOVE));
    ASSERT_TRUE(NextTimerIn(&ms));
    EXPECT_EQ(ms, 100u) << "b's next period";
    KillTimer(a, 1);
    KillTimer(b, 2);
    EXPECT_FALSE(NextTimerIn(&ms));
}

TEST_F(Queue, PumpReportsQuit) {
    PostMessage(a, WM_USER, 0, 0);
    EXPECT_TRUE(PumpMessages());
    EXPECT_EQ(Got(a, WM_USER).size(), 1u);
    PostQuitMessage(0);
    // The return value tells the caller to stop; it was true above, when the queue had simply run
    // empty.
    EXPECT_FALSE(PumpMessages());
}

TEST_F(Queue, RegisteredMessagesShareIdsByName) {
    UINT find = RegisterWindowMessage("commdlg_FindReplace");
    UINT help = RegisterWindowMessage("commdlg_help");
    // Registered messages get numbers from 0xC000 up, clear of the WM_USER range. The same name
    // gives the same number, whatever its case.
    EXPECT_GE(find, 0xC000u);
    EXPECT_GE(help, 0xC000u);
    EXPECT_NE(find, help);
    EXPECT_EQ(RegisterWindowMessage("commdlg_FindReplace"), find);
    EXPECT_EQ(RegisterWindowMessage("COMMDLG_FINDREPLACE"), find);
}

TEST_F(Queue, UnfilteredPollLetsTheIdleHookAct) {
    int calls = 0;
    // Returning true says that the hook did something and the queue is worth another look. The
    // first call posts a message, which the same peek then returns; the second call returns false,
    // so that peek fails.
    SetFrontendHooks({.idle = [&] {
        ++calls;
        if (calls == 1) PostMessage(b, WM_USER + 9, 0, 0);
        return calls == 1;
    }});
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 9u);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&m, 0, WM_USER, WM_USER + 10, PM_REMOVE)) << "filtered peeks leave it alone";
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(PumpMessages());
    EXPECT_EQ(calls, 2) << "the pump never waits for more";
}
