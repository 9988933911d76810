// Windows moved by dragging their caption.
#include "user_fixture.h"

namespace {

// Each test starts with a 200 by 120 window at (100, 80). Its creation messages are pumped and the
// log emptied, so Got returns just what came after.
class CaptionDrag : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        window = TopLevel(WS_CAPTION | WS_VISIBLE, 100, 80, 200, 120);
        PumpMessages();
        log().clear();
    }
    // Client coordinates of a point on the caption bar, which lies above the client area.
    static constexpr int16_t kCaptionY = -10;
    RECT Rect() const {
        RECT r;
        GetWindowRect(window, &r);
        return r;
    }
    HWND window = 0;
};

TEST_F(CaptionDrag, WindowFollowsThePointerAndHearsWhereItWent) {
    // The hit test takes screen coordinates, and (150, 86) is six pixels below the window's top
    // edge.
    ASSERT_EQ(SendMessage(window, WM_NCHITTEST, 0, LPARAM(MAKELONG(150, 80 + 1 + 5))), HTCAPTION);
    // The window moves by the pointer's whole way from the press: 90 - 40 is 50 to the right and
    // 30 down, in two steps, and the release at the last point adds no WM_MOVE.
    Script(window, InputKind::MouseDown, 40, kCaptionY);
    Script(window, InputKind::MouseMove, 60, kCaptionY + 15);
    Script(window, InputKind::MouseMove, 90, kCaptionY + 30);
    Script(window, InputKind::MouseUp, 90, kCaptionY + 30);
    PumpMessages();
    const RECT r = Rect();
    EXPECT_EQ(r.left, 100 + 50);
    EXPECT_EQ(r.top, 80 + 30);
    EXPECT_EQ(r.right - r.left, 200);
    const auto moves = Got(window, WM_MOVE);
    ASSERT_EQ(moves.size(), 2u) << "one per step of the pointer";
    POINT client{0, 0};
    ClientToScreen(window, &client);
    // WM_MOVE carries the client area's corner, not the window's, so it is compared with client
    // point (0, 0) on the screen.
    EXPECT_EQ(LoX(moves.back().lParam), client.x);
    EXPECT_EQ(HiY(moves.back().lParam), client.y);
    for (const LoggedMessage& m : Got(window))
        EXPECT_FALSE(m.msg >= WM_MOUSEFIRST && m.msg <= WM_MOUSELAST) << "the caption is not client area";

    // Moves after the release are the pointer's own again.
    Script(window, InputKind::MouseMove, 10, 10);
    PumpMessages();
    EXPECT_EQ(Rect().left, r.left);
}

TEST_F(CaptionDrag, InPlaceOrMaximisedTheWindowStays) {
    struct Case {
        const char* what;
        bool maximised;
        int16_t dx, dy;
    } cases[] = {{"pressed and released in place", false, 0, 0}, {"maximised", true, 60, 40}};
    for (const Case& c : cases) {
        // Only the style bit changes, so the window keeps its place and the caption point still
        // fits. The bit stays set, so this row has to come last.
        if (c.maximised) SetWindowLong(window, GWL_STYLE, LONG(DWORD(GetWindowLong(window, GWL_STYLE)) | WS_MAXIMIZE));
        Script(window, InputKind::MouseDown, 40, kCaptionY);
        Script(window, InputKind::MouseMove, int16_t(40 + c.dx), int16_t(kCaptionY + c.dy));
        Script(window, InputKind::MouseUp, int16_t(40 + c.dx), int16_t(kCaptionY + c.dy));
        PumpMessages();
        EXPECT_EQ(Rect().left, 100) << c.what;
        EXPECT_EQ(Rect().top, 80) << c.what;
        EXPECT_TRUE(Got(window, WM_MOVE).empty()) << c.what;
    }
}

// The pointer counts only on the screen (640 x 480), so the pressed point of
// the caption stays on it.
TEST_F(CaptionDrag, PointerOffTheScreenStopsAtTheEdge) {
    Script(window, InputKind::MouseDown, 40, kCaptionY);  // screen (141, 91)
    Script(window, InputKind::MouseMove, -500, -300);
    Script(window, InputKind::MouseUp, -500, -300);
    PumpMessages();
    // The pointer stops at (0, 0), so the window moves by -141 and -91 from the press point, to
    // left -41 and top -11.
    EXPECT_EQ(Rect().left, 100 - 141);
    EXPECT_EQ(Rect().top, 80 - 91);
}

TEST_F(CaptionDrag, ChildWithACaptionMovesInsideItsParent) {
    const HWND child = Child(window, WS_CAPTION | WS_VISIBLE, 10, 10, 120, 70);
    PumpMessages();
    Script(child, InputKind::MouseDown, 20, kCaptionY);
    Script(child, InputKind::MouseMove, 45, kCaptionY + 5);
    Script(child, InputKind::MouseUp, 45, kCaptionY + 5);
    PumpMessages();
    RECT r;
    GetWindowRect(child, &r);
    POINT parentClient{0, 0};
    ClientToScreen(window, &parentClient);
    // GetWindowRect gives screen coordinates, while a child is placed in its parent's client area,
    // so that area's corner is taken off first.
    EXPECT_EQ(r.left - parentClient.x, 10 + 25);
    EXPECT_EQ(r.top - parentClient.y, 10 + 5);
    EXPECT_EQ(Rect().left, 100) << "the parent stays";
}

TEST_F(CaptionDrag, WindowDestroyedWhileDraggedEndsTheDrag) {
    Script(window, InputKind::MouseDown, 40, kCaptionY);
    // Pumped with the button still down, so the drag is under way when the window is destroyed;
    // the new window at the same place must not inherit it.
    PumpMessages();
    DestroyWindow(window);
    const HWND other = TopLevel(WS_CAPTION | WS_VISIBLE, 100, 80, 200, 120);
    PumpMessages();
    Script(other, InputKind::MouseMove, 90, kCaptionY + 30);
    Script(other, InputKind::MouseUp, 90, kCaptionY + 30);
    PumpMessages();
    RECT r;
    GetWindowRect(other, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 80);
}

}  // namespace
