/*
 * Tests invalidation, painting and scrolling, and checks the results both as update rectangles and
 * as pixels on the screen. A test marks part of a window as needing paint, then pumps or calls
 * UpdateWindow, and a handler may paint between BeginPaint and EndPaint. The fixture starts with
 * all first paints done, so an update region found later comes from the test itself. Window
 * placement matters, because screen pixels and hidden areas depend on which window lies on top.
 */
#include "user_fixture.h"

class Paint : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        form = TopLevel(WS_VISIBLE | WS_CLIPCHILDREN, 20, 20, 300, 200);
        view = Child(form, WS_VISIBLE, 10, 10, 100, 80);
        PumpMessages();
        log().clear();
    }
    // Passes FALSE16 so that asking for the rectangle does not itself erase the background. The
    // result is the bounding box of the update region, which may hide gaps in it.
    static RECT UpdateRect(HWND h) {
        RECT r{};
        GetUpdateRect(h, &r, FALSE16);
        return r;
    }
    // Rows of distinct colours: row y has colour RGB(y, 0, 0).
    static void PaintRows(HWND h, int height) {
        // The red value of a pixel tells which row it came from, so a scroll can be checked by
        // colour. This holds for heights up to 256, as a colour component is one byte.
        for (int y = 0; y < height; ++y) FillClient(h, {0, int16_t(y), 100, int16_t(y + 1)}, RGB(y, 0, 0));
    }
    HWND form = 0, view = 0;
};

// EXPECT_EQ needs this to compare rectangles, and the stream operator below to print them readably
// on failure.
static bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
static std::ostream& operator<<(std::ostream& o, const RECT& r) {
    return o << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

TEST_F(Paint, ValidateCancelsAPendingPaint) {
    RECT part{5, 5, 20, 20};
    // Asks for erasing too, so the test can show that validation cancels the erase along with the
    // paint.
    InvalidateRect(view, &part, TRUE16);
    EXPECT_EQ(UpdateRect(view), part);
    ValidateRect(view, nullptr);
    EXPECT_FALSE(GetUpdateRect(view, nullptr, FALSE16));
    PumpMessages();
    EXPECT_TRUE(Got(view, WM_PAINT).empty());
    EXPECT_TRUE(Got(view, WM_ERASEBKGND).empty());
}

TEST_F(Paint, PartialValidationKeepsTheRest) {
    InvalidateRect(view, nullptr, FALSE16);
    // Spans the full width, so what remains is again a single rectangle, rows 30 to 79.
    RECT top{0, 0, 100, 30};
    ValidateRect(view, &top);
    EXPECT_EQ(UpdateRect(view), (RECT{0, 30, 100, 80}));
}

TEST_F(Paint, EraseFlagDecidesWmEraseBkgnd) {
    for (BOOL erase : {TRUE16, FALSE16}) {
        log().clear();
        // Red makes the outcome visible: it survives when nothing is erased and turns white when
        // the class brush is used.
        FillClient(view, {0, 0, 100, 80}, kRed);
        InvalidateRect(view, nullptr, erase);
        HDC paintDc = 0;
        // WM_ERASEBKGND is logged but left to DefWindowProc, which fills with the class brush. It
        // is sent from within BeginPaint, hence the comparison with the paint DC below.
        handler() = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* r) {
            if (h != view || msg != WM_PAINT) return false;
            PAINTSTRUCT ps;
            paintDc = BeginPaint(h, &ps);
            EXPECT_EQ(ps.rcPaint, (RECT{0, 0, 100, 80}));
            EndPaint(h, &ps);
            *r = 0;
            return true;
        };
        PumpMessages();
        auto erases = Got(view, WM_ERASEBKGND);
        if (erase) {
            ASSERT_EQ(erases.size(), 1u);
            EXPECT_EQ(erases[0].wParam, paintDc) << "erased through the paint DC";
            EXPECT_EQ(ClientPixel(view, 50, 40), kWhite) << "class brush COLOR_WINDOW + 1";
        } else {
            EXPECT_TRUE(erases.empty());
            EXPECT_EQ(ClientPixel(view, 50, 40), kRed);
        }
    }
}

TEST_F(Paint, PaintDcIsClippedToTheUpdateRegion) {
    FillClient(view, {0, 0, 100, 80}, kWhite);
    RECT part{10, 10, 20, 20};
    InvalidateRect(view, &part, FALSE16);
    handler() = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (h != view || msg != WM_PAINT) return false;
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE16)) << "BeginPaint empties the update region";
        // Deliberately fills the whole client area; the clipping of the DC must confine it to the
        // invalid part.
        RECT all{0, 0, 100, 80};
        HBRUSH b = CreateSolidBrush(kBlue);
        FillRect(ps.hdc, &all, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        *r = 0;
        return true;
    };
    PumpMessages();
    EXPECT_EQ(ClientPixel(view, 15, 15), kBlue);
    // Rectangles exclude their right and bottom edges, so 10..20 covers pixels 10 to 19, and both
    // 9 and 20 keep the old colour.
    EXPECT_EQ(ClientPixel(view, 9, 15), kWhite);
    EXPECT_EQ(ClientPixel(view, 20, 15), kWhite);
}

TEST_F(Paint, UpdateWindowPaintsAtOnce) {
    InvalidateRect(view, nullptr, FALSE16);
    // Sends WM_PAINT directly, without the queue being pumped. Default handling validates the
    // window, so the second call finds nothing to do.
    UpdateWindow(view);
    EXPECT_EQ(Got(view, WM_PAINT).size(), 1u);
    UpdateWindow(view);
    EXPECT_EQ(Got(view, WM_PAINT).size(), 1u) << "nothing left to paint";
}

TEST_F(Paint, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredStrip) {
    struct Case {
        int16_t dx, dy;
        RECT uncovered;
    };
    const RECT text{5, 5, 95, 75};
    // The strip lies on the side the content moved away from. Moving up by 10 leaves 65..75
    // uncovered at the bottom of the 5..75 rectangle.
    const Case cases[] = {
        {0, -10, {5, 65, 95, 75}},
        {0, 10, {5, 5, 95, 15}},
        {-8, 0, {87, 5, 95, 75}},
    };
    for (const Case& c : cases) {
        // Clears the strip left by the previous case, which would otherwise be merged into this
        // one; the rows are repainted for the same reason.
        ValidateRect(view, nullptr);
        PaintRows(view, 80);
        ScrollWindow(view, c.dx, c.dy, &text, &text);
        EXPECT_EQ(UpdateRect(view), c.uncovered) << c.dx << "," << c.dy;
        // A pixel inside the text area now shows what was dx, dy away.
        EXPECT_EQ(ClientPixel(view, 40, 40), RGB(40 - c.dy, 0, 0));
        EXPECT_EQ(ClientPixel(view, 40, 2), RGB(2, 0, 0)) << "outside the clip rectangle nothing moves";
    }
}

TEST_F(Paint, ScrollWindowCarriesAPendingUpdateAlong) {
    RECT pending{0, 20, 100, 30};
    InvalidateRect(view, &pending, FALSE16);
    ScrollWindow(view, 0, -15, nullptr, nullptr);
    EXPECT_EQ(UpdateRect(view), (RECT{0, 5, 100, 80})) << "the pending strip moved up to 5..15";
    RECT moved{0, 5, 100, 15};
    // The bounding box alone could not show a gap. Removing the moved strip and finding just
    // 65..80 left proves that the region had two parts and that nothing stayed behind at the old
    // place, 20..30.
    ValidateRect(view, &moved);
    EXPECT_EQ(UpdateRect(view), (RECT{0, 65, 100, 80})) << "only the uncovered strip is left";
}

TEST_F(Paint, ScrollWindowInvalidatesWhereTheSourceWasHidden) {
    // A top-level window covers the view's rows 40..79 on screen.
    POINT origin{0, 40};
    ClientToScreen(view, &origin);
    // Spans the full desktop width from the screen position of the view's row 40 downwards, so the
    // lower half of the view is hidden.
    HWND cover = TopLevel(WS_VISIBLE, 0, origin.y, 640, 100);
    PumpMessages();
    ValidateRect(view, nullptr);
    ScrollWindow(view, 0, -10, nullptr, nullptr);
    // Rows 30..39 would be copied from the hidden rows 40..49. Together with the uncovered strip
    // 70..80 they give a bounding box from 30 to 80.
    EXPECT_EQ(UpdateRect(view), (RECT{0, 30, 100, 80})) << "rows 30..39 would come from under the cover";
    (void)cover;
}

TEST_F(Paint, ChildrenOfAParentWithoutClipChildrenAreInvalidatedWithIt) {
    HWND plain = TopLevel(WS_VISIBLE, 330, 20, 200, 200);
    HWND inner = Child(plain, WS_VISIBLE, 50, 50, 40, 40);
    PumpMessages();
    RECT part{60, 60, 200, 200};
    InvalidateRect(plain, &part, FALSE16);
    // The child starts at 50 in its parent, so 60 becomes 10 in its own coordinates, and the far
    // edge is cut to its size of 40.
    EXPECT_EQ(UpdateRect(inner), (RECT{10, 10, 40, 40}));
    InvalidateRect(form, nullptr, FALSE16);
    EXPECT_FALSE(GetUpdateRect(view, nullptr, FALSE16)) << "WS_CLIPCHILDREN keeps the child out";
}

TEST_F(Paint, DestroyingATopLevelWindowRepaintsWhatLayBelow) {
    // Covers the view, which lies at (30, 30) on the screen, and also a piece of bare desktop
    // around (5, 5), outside the form.
    HWND cover = TopLevel(WS_VISIBLE, 0, 0, 200, 200);
    PumpMessages();
    DestroyWindow(cover);
    EXPECT_TRUE(GetUpdateRect(view, nullptr, FALSE16));
    PumpMessages();
    EXPECT_EQ(ScreenPixel(5, 5), GetSysColor(COLOR_BACKGROUND)) << "the desktop paints itself";
}

TEST_F(Paint, ScrollBarDrawsTrackAndMovesItsThumb) {
    const int index = COLOR_SCROLLBAR;
    const COLORREF green = kGreen;
    SetSysColors(1, &index, &green);  // tell the track from the thumb
    HWND bar = Child(form, WS_VISIBLE | WS_VSCROLL, 150, 10, 100, 150);
    PumpMessages();
    SetScrollRange(bar, SB_VERT, 0, 10, FALSE16);
    // The range was set without redrawing; this call redraws the bar with both values in effect.
    SetScrollPos(bar, SB_VERT, 0, TRUE16);
    RECT wr;
    GetWindowRect(bar, &wr);
    // The middle of the 17 px wide bar.
    const int x = wr.right - 9;
    auto at = [&](int y) { return ScreenPixel(x, wr.top + y); };
    EXPECT_EQ(at(8), RGB(0, 0, 0)) << "up arrow";
    EXPECT_EQ(at(25), GetSysColor(COLOR_BTNFACE)) << "thumb at the top of the track";
    EXPECT_EQ(at(100), kGreen) << "track";
    // Returns the previous position. The new one is kept as given although the maximum is 10; just
    // the drawing is limited.
    EXPECT_EQ(SetScrollPos(bar, SB_VERT, 99, TRUE16), 0);
    EXPECT_EQ(GetScrollPos(bar, SB_VERT), 99) << "stored beyond the range";
    EXPECT_EQ(at(25), kGreen);
    // Skips the 17 px arrow and then about half a thumb, counted from the bottom, which gives y
    // 124 on a thumb at 116..133.
    EXPECT_EQ(at(150 - 17 - 9), GetSysColor(COLOR_BTNFACE)) << "thumb drawn clamped at the bottom";
    int16_t lo, hi;
    GetScrollRange(bar, SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 10);
}

TEST_F(Paint, FrameAndCaptionShowWhichWindowIsActive) {
    HWND first = TopLevel(WS_CAPTION | WS_VISIBLE, 330, 250, 200, 100);
    HWND second = TopLevel(WS_CAPTION | WS_VISIBLE, 330, 360, 200, 100);
    PumpMessages();
    // Samples just inside the corner, past the frame line.
    auto caption = [](HWND h) {
        RECT r;
        GetWindowRect(h, &r);
        return ScreenPixel(r.left + 3, r.top + 3);
    };
    RECT r;
    GetWindowRect(first, &r);
    EXPECT_EQ(ScreenPixel(r.left, r.top + 50), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(GetActiveWindow(), second) << "the last one shown";
    EXPECT_EQ(caption(second), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(caption(first), GetSysColor(COLOR_INACTIVECAPTION));
    // Showing the two windows already caused activation messages; without this the counts below
    // would include them.
    log().clear();
    EXPECT_EQ(SetActiveWindow(first), second);
    PumpMessages();
    EXPECT_EQ(caption(first), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(caption(second), GetSysColor(COLOR_INACTIVECAPTION));
    auto deactivated = Got(second, WM_ACTIVATE);
    ASSERT_EQ(deactivated.size(), 1u);
    EXPECT_EQ(deactivated[0].wParam, WA_INACTIVE);
    ASSERT_EQ(Got(first, WM_ACTIVATE).size(), 1u);
    // WA_ACTIVE and not the value for a mouse click, since the change came from a call.
    EXPECT_EQ(Got(first, WM_ACTIVATE)[0].wParam, WA_ACTIVE);
}
