/*
 * Draws small known pictures onto a 40 by 40 surface and compares the result with pixels worked
 * out in the test. The first group calls DrawBitmapInRect through DrawBitmap to pin tiling,
 * top-left copying, stretching, transparency and window resizing. The second puts a fake host
 * behind DrawPictureBackground: a test fills in host.picture, installs the host, draws, and then
 * reads the pixels or the recorded calls. The last two tests reach the same host through
 * PaintFrame3D. Bitmap transparency is a setting that outlives a call, so the fixture's destructor
 * switches it off again.
 */
#include <gtest/gtest.h>

#include <functional>

#include "drawkit/frame3d.h"
#include "drawkit/picture.h"
#include "drawkit_fixture.h"
#include "fake_host.h"
#include "frame_windows.h"
#include "kv16/kernel.h"
#include "kv16/testing.h"

namespace {

constexpr COLORREF CANVAS = RGB(51, 51, 51), FILL = RGB(0, 0, 170), RED = RGB(220, 0, 0),
                   KEY = RGB(0, 255, 0);

// Every source pixel has its own colour, so a target pixel names its source.
COLORREF Source(int x, int y) { return RGB(BYTE(x * 4 + 1), BYTE(y * 4 + 1), 99); }

// A 32-bit bitmap painted pixel by pixel; owns the handle.
class TestBitmap {
public:
    // With the default colours neither side may exceed 64: column 63 gives 63 * 4 + 1 = 253, but
    // column 64 would give 257, which wraps to 1 in a BYTE and looks like column 0.
    TestBitmap(int16_t w, int16_t h, const std::function<COLORREF(int, int)>& color = Source) {
        handle_ = CreateBitmap(w, h, 1, 32, nullptr);
        HDC dc = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(dc, handle_);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) SetPixel(dc, int16_t(x), int16_t(y), color(x, y));
        // The bitmap must leave the DC before the destructor runs, because GDI does not delete a
        // bitmap that is still selected.
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    ~TestBitmap() { DeleteObject(handle_); }
    TestBitmap(const TestBitmap&) = delete;
    TestBitmap& operator=(const TestBitmap&) = delete;
    HBITMAP handle() const { return handle_; }

private:
    HBITMAP handle_;
};

class PictureTest : public ::testing::Test {
protected:
    PictureTest() : surface(40, 40, CANVAS), fillBrush(CreateSolidBrush(FILL)) {}
    ~PictureTest() override {
        SetBitmapTransparency(0);
        SetTransparentColor(0);
        DeleteObject(fillBrush);
    }
    // By default there is no window and no automatic sizing, so only the surface can change. The
    // rectangle is passed by value and its right and bottom edges are exclusive, though two of the
    // modes draw one pixel past them.
    void DrawBitmap(HBITMAP bitmap, int16_t mode, RECT rect, HWND hwnd = 0, int16_t autoSize = 0) {
        DrawBitmapInRect(hwnd, surface.dc(), bitmap, autoSize, 0, mode, fillBrush, rect);
    }

    Surface surface;
    HBRUSH fillBrush;
};

struct TileCase {
    RECT rect;
    int16_t bw, bh;
};

TEST_F(PictureTest, TilesCoverTheRectangleExactly) {
    const TileCase cases[] = {
        {{0, 0, 25, 25}, 10, 10},  // three tiles each way, the last 5 wide and high
        {{0, 0, 20, 20}, 10, 10},  // third column and row of zero size at 20
        {{3, 2, 17, 30}, 7, 9},
        {{0, 0, 9, 9}, 10, 10},    // the second column would be -1 wide
        {{5, 5, 6, 6}, 1, 1},
    };
    for (const TileCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect << " " << c.bw << "x" << c.bh);
        // The cases share one surface, so each must wipe what the last one drew.
        surface.Clear(CANVAS);
        TestBitmap bitmap(c.bw, c.bh);
        // Taken before the call, so that ExpectRestored can compare the DC with what the caller
        // had.
        CallerState state(surface.dc());
        DrawBitmap(bitmap.handle(), PICTURE_TILE, c.rect);
        state.ExpectRestored();
        ExpectedImage want(40, 40, CANVAS);
        // Each pixel takes its source by the remainder of its distance from the rectangle's
        // corner. For {3, 2, 17, 30} with a 7 by 9 bitmap, pixel (10, 11) is 7 and 9 away and
        // shows Source(0, 0) again. The height of 28 holds three tiles and one row of a fourth, so
        // row 29 shows source row 27 % 9 = 0.
        for (int y = c.rect.top; y < c.rect.bottom; ++y)
            for (int x = c.rect.left; x < c.rect.right; ++x)
                want.Fill(x, y, x + 1, y + 1, Source((x - c.rect.left) % c.bw, (y - c.rect.top) % c.bh));
        EXPECT_TRUE(SamePixels(surface, want));
    }
}

TEST_F(PictureTest, TopLeftCopiesAtMostTheRectangleSizePlusOne) {
    struct Case {
        int16_t bw, bh;
        RECT rect;
    } cases[] = {{30, 30, {2, 2, 12, 12}}, {4, 3, {2, 2, 12, 12}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bw);
        surface.Clear(CANVAS);
        TestBitmap bitmap(c.bw, c.bh);
        CallerState state(surface.dc());
        DrawBitmap(bitmap.handle(), PICTURE_TOP_LEFT, c.rect);
        state.ExpectRestored();
        ExpectedImage want(40, 40, CANVAS);
        // The fill stops at the exclusive edges, while the bitmap laid over it below may go one
        // pixel further.
        want.Fill(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, FILL);
        // w and h count one extra pixel, so a large bitmap reaches one past the rectangle.
        const int w = std::min<int>(c.bw, c.rect.right - c.rect.left + 1);
        // For the 30 by 30 bitmap both sizes are min(30, 12 - 2 + 1) = 11, so rows and columns 2
        // to 12 are copied. The 4 by 3 bitmap is copied whole and leaves the rest of the fill
        // visible.
        const int h = std::min<int>(c.bh, c.rect.bottom - c.rect.top + 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                want.Fill(c.rect.left + x, c.rect.top + y, c.rect.left + x + 1, c.rect.top + y + 1, Source(x, y));
        EXPECT_TRUE(SamePixels(surface, want));
    }
}

TEST_F(PictureTest, StretchFillsTheRectangleAndOneMorePixel) {
    TestBitmap bitmap(10, 10);
    DrawBitmap(bitmap.handle(), PICTURE_STRETCH, RECT{0, 0, 19, 19});
    ExpectedImage want(40, 40, CANVAS);
    // The rectangle ends at 19 but 20 pixels are drawn each way, so the 10 by 10 bitmap is exactly
    // doubled and target pixel x comes from source column x / 2. Drawing only 19 would leave row
    // and column 19 in the canvas colour.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) want.Fill(x, y, x + 1, y + 1, Source(x / 2, y / 2));
    EXPECT_TRUE(SamePixels(surface, want));
}

TEST_F(PictureTest, UnknownModesStretch) {
    TestBitmap bitmap(5, 5);
    for (int16_t mode : {int16_t(3), int16_t(-1)}) {
        surface.Clear(CANVAS);
        DrawBitmap(bitmap.handle(), mode, RECT{0, 0, 9, 9});
        EXPECT_EQ(surface.At(9, 9), Source(4, 4)) << mode;
        // Five source pixels cover ten target pixels, so (1, 1) still shows source (0, 0). A copy
        // without stretching would show Source(1, 1) here.
        EXPECT_EQ(surface.At(1, 1), Source(0, 0)) << mode;
    }
}

// Left half in the transparent colour, right half red.
COLORREF HalfKey(int x, int) { return x < 5 ? KEY : RED; }

struct TransparentCase {
    int16_t mode;
    std::function<COLORREF(int, int)> want;  // for pixels 0..9; canvas elsewhere
};

TEST_F(PictureTest, TransparentColourLetsTheBackgroundShow) {
    // The wanted colours combine transparency with each mode's reach. Top-left fills pixels 0 to 8
    // but copies a bitmap 10 wide, so at (0, 9) the key colour lets the canvas through instead of
    // the fill, while (9, 9) is red. A tile is cut at the rectangle, so its row and column 9 stay
    // untouched.
    const TransparentCase cases[] = {
        // Filled first, then the whole bitmap.
        {PICTURE_TOP_LEFT,
         [](int x, int y) { return x >= 5 ? RED : (x < 9 && y < 9) ? FILL : CANVAS; }},
        // Filled first; one tile of 9 by 9.
        {PICTURE_TILE, [](int x, int y) { return (x == 9 || y == 9) ? CANVAS : x >= 5 ? RED : FILL; }},
        // No fill: the canvas shows through.
        {PICTURE_STRETCH, [](int x, int) { return x >= 5 ? RED : CANVAS; }},
    };
    TestBitmap bitmap(10, 10, HalfKey);
    // Both setters return the value now in force. The settings then apply to the three draws
    // below.
    EXPECT_EQ(SetBitmapTransparency(1), 1);
    EXPECT_EQ(SetTransparentColor(KEY), KEY);
    for (const TransparentCase& c : cases) {
        SCOPED_TRACE(c.mode);
        surface.Clear(CANVAS);
        CallerState state(surface.dc());
        // Read before drawing, because the background mode must come back while the two colours do
        // not.
        const int bkMode = GetBkMode(surface.dc());
        DrawBitmap(bitmap.handle(), c.mode, RECT{0, 0, 9, 9});
        ExpectedImage want(40, 40, CANVAS);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) want.Fill(x, y, x + 1, y + 1, c.want(x, y));
        EXPECT_TRUE(SamePixels(surface, want));
        // The mask's colours stay in the target.
        EXPECT_EQ(GetTextColor(surface.dc()), RGB(0, 0, 0));
        EXPECT_EQ(GetBkColor(surface.dc()), RGB(255, 255, 255));
        EXPECT_EQ(GetBkMode(surface.dc()), bkMode);
        // The XOR raster operation also stays in the target. These checks pin that result, so a
        // painter that restored the colours or the raster operation would fail here.
        EXPECT_EQ(GetROP2(surface.dc()), R2_XORPEN);
        EXPECT_EQ(DcState::CurrentPen(surface.dc()), DcState::Of(surface.dc()).pen);
    }
}

struct AutoSizeCase {
    const char* name;
    RECT rect;
    int16_t mode;
    int16_t wantWidth, wantHeight;  // outer size of the 90 x 50 window afterwards
};

TEST_F(PictureTest, AutoSizeResizesOnlyStretchedPicturesThatDifferByMoreThanThree) {
    // The bitmap is 100 by 50, and a rectangle side counts one extra pixel. A width of 98 counts
    // as 99 and a height of 52 as 53, which differ by 1 and 3, so nothing is resized. A width of
    // 90 counts as 91, which is 9 short, so the window grows to 100.
    const AutoSizeCase cases[] = {
        {"differences 1 and 3", {0, 0, 98, 52}, PICTURE_STRETCH, 90, 50},
        {"width 9 short", {0, 0, 90, 50}, PICTURE_STRETCH, 100, 50},
        {"top-left never resizes", {0, 0, 90, 50}, PICTURE_TOP_LEFT, 90, 50},
        {"tile never resizes", {0, 0, 10, 10}, PICTURE_TILE, 90, 50},
    };
    TestBitmap bitmap(100, 50, [](int x, int) { return x < 50 ? RED : KEY; });
    FrameWindows windows;  // registers the window class
    for (const AutoSizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A resize would carry over to the next case, so each one gets its own window. A popup
        // without a border has the same outer and client size.
        HWND hwnd = CreateWindow("DrawkitOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 90, 50, 0, 0, 0, nullptr);
        ASSERT_NE(hwnd, 0);
        surface.Clear(CANVAS);
        DrawBitmap(bitmap.handle(), c.mode, c.rect, hwnd, 1);
        RECT window{};
        GetWindowRect(hwnd, &window);
        EXPECT_EQ(window.right - window.left, c.wantWidth);
        EXPECT_EQ(window.bottom - window.top, c.wantHeight);
        DestroyWindow(hwnd);
    }
}

TEST_F(PictureTest, AfterAutoSizeTheBitmapFillsTheNewClientArea) {
    FrameWindows windows;
    HWND hwnd = CreateWindow("DrawkitOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 30, 20, 0, 0, 0, nullptr);
    TestBitmap bitmap(36, 20, [](int x, int) { return x < 18 ? RED : KEY; });
    // The width counts as 31 against the bitmap's 36, a difference of 5, so the window is resized.
    // The height counts as 21 against 20, which is within the tolerance.
    DrawBitmap(bitmap.handle(), PICTURE_STRETCH, RECT{0, 0, 30, 20}, hwnd, 1);
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 36);
    // Stretched onto (0, 0, 37, 21): the halves meet near the middle of the new width.
    EXPECT_EQ(surface.At(0, 0), RED);
    // The old rectangle would have ended at column 30, so this pixel shows that the target was
    // taken from the resized window.
    EXPECT_EQ(surface.At(36, 20), KEY);
    EXPECT_EQ(surface.At(37, 21), CANVAS);
    DestroyWindow(hwnd);
}

// ---- Through the host's picture services ---------------------------------

class HostPictureTest : public PictureTest {
protected:
    // The 7 is the picture's number as the caller knows it. The host must receive it unchanged,
    // which the version test checks in the first argument of the information call.
    void DrawPicture(int16_t mode, RECT rect) {
        DrawPictureBackground(0, surface.dc(), 7, rect, 0, fillBrush, mode);
    }
    FakeHost host;
};

struct VersionCase {
    const char* name;
    WORD entryOffset;  // 0: wherever the kernel puts it
    WORD hostVersion;
    // Whether the version service is expected. It also tells where the information call stands in
    // the log.
    bool asksVersion;
    WORD infoService;
};

// Version 1.00 gets the plain information service with two arguments, and 2.00 and later get the
// extended one with three. A host entered at the old offset gets the plain service without being
// asked, even though this one would answer 3.00.
TEST_F(HostPictureTest, VersionChoosesTheInformationService) {
    const VersionCase cases[] = {
        {"1.00", 0, 0x0100, true, HS_GetPictureInfo},
        {"2.00", 0, 0x0200, true, HS_GetPictureInfoEx},
        {"3.00", 0, 0x0300, true, HS_GetPictureInfoEx},
        {"entry at 0x00BC is 1.00 unasked", OLD_HOST_ENTRY_OFFSET, 0x0300, false, HS_GetPictureInfo},
    };
    TestBitmap bitmap(4, 4, [](int, int) { return RED; });
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The host is shared by the cases, and the checks below rely on positions in its log, so
        // the log must start empty.
        host.calls.clear();
        host.version = c.hostVersion;
        host.picture = {PICTURE_BITMAP, bitmap.handle(), 0, 0};
        FakeHostInstall install(host, c.entryOffset);
        ASSERT_NE(install.entry(), 0u);
        if (c.entryOffset) {
            // If the entry landed elsewhere, the case would test the ordinary path, so the test
            // stops here.
            ASSERT_EQ(OFFSETOF(install.entry()), c.entryOffset);
        }
        surface.Clear(CANVAS);
        // Counted after the host is installed, so that only blocks left by the draw itself make a
        // difference.
        const size_t blocks = GlobalLiveBlocks();
        CallerState state(surface.dc());
        DrawPicture(PICTURE_STRETCH, RECT{0, 0, 9, 9});
        state.ExpectRestored();
        EXPECT_EQ(GlobalLiveBlocks(), blocks);
        EXPECT_EQ(host.Called(HS_GetHostVersion), c.asksVersion);
        ASSERT_FALSE(host.calls.empty());
        // The version question, when asked, is call 0 and moves the information call to 1.
        const FakeHostCall& info = host.calls[c.asksVersion ? 1 : 0];
        EXPECT_EQ(info.service, c.infoService);
        EXPECT_EQ(info.args[0], 7u);
        if (c.infoService == HS_GetPictureInfoEx) {
            ASSERT_EQ(info.args.size(), 3u);
            // The extended service is told the version that the host has just reported.
            EXPECT_EQ(info.args[2], c.hostVersion);
        } else {
            EXPECT_EQ(info.args.size(), 2u);
        }
        EXPECT_EQ(surface.At(9, 9), RED);
    }
}

TEST_F(HostPictureTest, PaletteOfAVersionTwoPictureIsPutBack) {
    const COLORREF colours[] = {RED, KEY};
    HPALETTE picturePalette = CreateSimplePalette(2, colours);
    HPALETTE callerPalette = CreateSimplePalette(1, colours);
    TestBitmap bitmap(4, 4, [](int, int) { return RED; });
    for (WORD version : {WORD(0x0100), WORD(0x0200)}) {
        host.version = version;
        host.picture = {PICTURE_BITMAP, bitmap.handle(), picturePalette, 0};
        FakeHostInstall install(host);
        SelectPalette(surface.dc(), callerPalette, TRUE16);
        DrawPicture(PICTURE_STRETCH, RECT{0, 0, 9, 9});
        // SelectPalette returns the palette it replaces, so this line checks that the caller's
        // palette was back and also takes it out of the DC, which lets it be deleted after the
        // loop.
        EXPECT_EQ(SelectPalette(surface.dc(), HPALETTE(GetStockObject(DEFAULT_PALETTE)), TRUE16), callerPalette)
            << version;
        EXPECT_EQ(surface.At(5, 5), RED);
    }
    DeleteObject(picturePalette);
    DeleteObject(callerPalette);
}

TEST_F(HostPictureTest, PictureOfNoKnownTypeDrawsNothing) {
    TestBitmap bitmap(4, 4, [](int, int) { return RED; });
    const ExpectedImage untouched(40, 40, CANVAS);
    // The bitmap handle is good in each round, so only the type can be what stops the drawing.
    for (BYTE type : {BYTE(0), BYTE(4), BYTE(0xFF)}) {
        host.picture = {type, bitmap.handle(), 0, 0};
        FakeHostInstall install(host);
        DrawPicture(PICTURE_STRETCH, RECT{0, 0, 9, 9});
        EXPECT_TRUE(SamePixels(surface, untouched)) << int(type);
    }
}

TEST_F(HostPictureTest, IconIsDrawnFromA32By32BitmapOnTheFillBrush) {
    uint32_t argb[32 * 32];
    // The top byte is alpha: 0 is clear and 0xFF is solid. 0xDC is 220, so the right half is
    // exactly RED.
    for (int i = 0; i < 32 * 32; ++i) argb[i] = (i % 32) < 16 ? 0x00000000 : 0xFFDC0000;  // left half clear
    HICON icon = CreateSimpleIcon(argb);
    host.picture = {PICTURE_ICON, icon, 0, 0};
    FakeHostInstall install(host);
    // The icon already exists at this point, so the count covers only what the draw creates and
    // must release.
    const size_t live = GdiLiveObjects();
    DrawPicture(PICTURE_TOP_LEFT, RECT{0, 0, 36, 36});
    EXPECT_EQ(GdiLiveObjects(), live);
    EXPECT_EQ(surface.At(3, 3), FILL);      // clear icon pixels show the fill brush
    EXPECT_EQ(surface.At(20, 3), RED);
    // The icon's last pixel. Top-left mode does not scale, so the 32 by 32 picture ends here
    // although the rectangle runs to 36.
    EXPECT_EQ(surface.At(31, 31), RED);
    EXPECT_EQ(surface.At(34, 34), FILL);    // the rectangle's fill beyond the 32 x 32
    EXPECT_EQ(surface.At(37, 37), CANVAS);
    DestroyIcon(icon);
}

TEST_F(HostPictureTest, MetafileIsPlayedAtItsPixelSizeAndStretched) {
    // 150 by 75 twips are 10 by 5 pixels.
    HDC meta = CreateMetaFile(nullptr);
    HBRUSH red = CreateSolidBrush(RED);
    const RECT area{0, 0, 20, 20};  // the picture rectangle's logical size
    FillRect(meta, &area, red);
    HMETAFILE mf = CloseMetaFile(meta);
    DeleteObject(red);
    host.picture = {PICTURE_METAFILE, mf, 150, 75};
    FakeHostInstall install(host);
    const size_t live = GdiLiveObjects();
    DrawPicture(PICTURE_STRETCH, RECT{0, 0, 20, 20});
    EXPECT_EQ(GdiLiveObjects(), live);
    // The loop below would check nothing if these services were never called, so their use is
    // required first.
    ASSERT_TRUE(host.Called(HS_HostXToPixels));
    ASSERT_TRUE(host.Called(HS_HostYToPixels));
    for (const auto& c : host.calls) {
        if (c.service == HS_HostXToPixels) {
            EXPECT_EQ(c.args[0], 150u);
        }
        if (c.service == HS_HostYToPixels) {
            EXPECT_EQ(c.args[0], 75u);
        }
    }
    EXPECT_EQ(surface.At(0, 0), RED);
    // The rectangle of 20 is drawn as 21 pixels, 0 to 20, as with a stretched bitmap.
    EXPECT_EQ(surface.At(20, 20), RED);
    EXPECT_EQ(surface.At(21, 21), CANVAS);
    DeleteMetaFile(mf);
}

TEST_F(HostPictureTest, MetafileExtentsAreSignExtended) {
    // The extents are 16-bit words that hold signed values: 0xFFF6 is -10 and 0x8000 is -32768.
    // Widened without the sign, the first would reach the host as 65526.
    host.picture = {PICTURE_METAFILE, 0, 0xFFF6, 0x8000};
    FakeHostInstall install(host);
    DrawPicture(PICTURE_STRETCH, RECT{0, 0, 4, 4});
    for (const auto& c : host.calls) {
        if (c.service == HS_HostXToPixels) {
            EXPECT_EQ(LONG(c.args[0]), -10);
        }
        if (c.service == HS_HostYToPixels) {
            EXPECT_EQ(LONG(c.args[0]), -32768);
        }
    }
}

// ---- The frame painter hands pictures over -----------------------------

struct FramePictureCase {
    const char* name;
    int16_t bevelSize, borderWidth, frameKind, bevelLook, innerBevelSize;
    int16_t originX, originY;  // where the picture rectangle starts
};

TEST_F(HostPictureTest, FramePainterPlacesThePictureInsideTheEdge) {
    // With the plain bevel the picture starts after bevel and border, 2 + 1 = 3, and an inner
    // bevel of 2 moves it to 5. The shadow kinds move it by look and side, so their origins are
    // listed case by case.
    const FramePictureCase cases[] = {
        {"plain bevel", 2, 1, 0, 0, 0, 3, 3},
        {"pressed", 2, 1, 0, 1, 0, 3, 3},
        {"pressed deep", 2, 1, 1, 2, 0, 5, 5},
        {"inner bevel", 2, 1, 0, 3, 2, 5, 5},
        {"shadow right", 4, 0, 3, 0, 0, 0, 0},
        {"shadow right, pressed", 6, 0, 3, 1, 0, 2, 2},
        {"shadow left", 4, 0, 4, 0, 0, 4, 4},
        {"shadow left, deep", 4, 0, 4, 2, 0, 2, 2},
        {"chiseled without fill", 3, 1, 2, 0, 0, 1, 1},
        // Only kinds 3 and 4 place the picture on a shadowed face; larger and
        // negative kinds place it as the plain bevel does.
        {"kind above 4, pressed", 6, 0, 5, 1, 0, 6, 6},
        {"kind above 4, plain look", 4, 1, 7, 0, 0, 5, 5},
        {"negative kind", 2, 1, -1, 0, 0, 3, 3},
    };
    FrameWindows windows;
    TestBitmap bitmap(32, 32);
    host.picture = {PICTURE_BITMAP, bitmap.handle(), 0, 0};
    FakeHostInstall install(host);
    for (const FramePictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        surface.Clear(CANVAS);
        // The painter gets the rectangle by address, so each case starts with a fresh one.
        RECT r{0, 0, 30, 30};
        PaintFrame3D(windows.child(), surface.dc(),
                     FrameParams{.bevel = c.bevelSize, .border = c.borderWidth, .borderStyle = BORDER_SINGLE,
                                 .kind = c.frameKind, .look = c.bevelLook, .shadowColor = RGB(1, 1, 1),
                                 .lightColor = RGB(2, 2, 2), .fillColor = RGB(3, 3, 3), .borderColor = RGB(4, 4, 4),
                                 .picture = 7, .pictureMode = PICTURE_TILE, .innerBevel = c.innerBevelSize},
                     &r);
        // A pixel well inside the face names the tile's origin.
        EXPECT_EQ(surface.At(12, 12), Source(12 - c.originX, 12 - c.originY));
    }
}

TEST_F(HostPictureTest, FramePainterDrawsNoPictureWhenFillingOrNotPainting) {
    FrameWindows windows;
    TestBitmap bitmap(4, 4, [](int, int) { return RED; });
    host.picture = {PICTURE_BITMAP, bitmap.handle(), 0, 0};
    FakeHostInstall install(host);
    struct Case {
        int16_t fill, paint;
        // The host is asked for a picture only when painting is on and filling is off.
        bool drawn;
    } cases[] = {{1, 1, false}, {0, 0, false}, {1, 0, false}, {0, 1, true}};
    for (const Case& c : cases) {
        host.calls.clear();
        surface.Clear(CANVAS);
        RECT r{0, 0, 20, 20};
        PaintFrame3D(windows.child(), surface.dc(), 1, 0, 0, 0, 0, c.fill, RGB(1, 1, 1), RGB(2, 2, 2), FILL,
                     RGB(4, 4, 4), 7, 0, c.paint, PICTURE_STRETCH, 0, 0, &r);
        EXPECT_EQ(host.Called(HS_GetPictureInfoEx), c.drawn) << c.fill << c.paint;
        // Without a picture, the fill colour appears only if both flags are set. With painting off
        // the canvas must survive even when a fill is asked for.
        EXPECT_EQ(surface.At(10, 10), c.drawn ? RED : (c.fill && c.paint) ? FILL : CANVAS);
    }
}

}  // namespace
