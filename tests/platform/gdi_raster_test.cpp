/*
 * Checks exactly which pixels the drawing calls touch and which colours they leave. Small canvases
 * are drawn on and read back as one-character-per-pixel rows, single pixels or the whole pixel
 * list, so strays next to a shape show up as well. Where several cases share a test, each gets a
 * fresh canvas, which keeps the drawing mode, current position and pixels of one case out of the
 * next.
 */
#include "gdi_fixture.h"

namespace {

using Raster = GdiTest;

TEST_F(Raster, FillRectCoversLeftToRightMinusOne) {
    Canvas c(6, 4);
    c.Fill({1, 1, 4, 3}, kRed);
    EXPECT_EQ(c.Row(0, kRed), "......");
    EXPECT_EQ(c.Row(1, kRed), ".###..");
    EXPECT_EQ(c.Row(2, kRed), ".###..");
    EXPECT_EQ(c.Row(3, kRed), "......");
}

TEST_F(Raster, FillRectOfEmptyOrInvertedRectangleDrawsNothing) {
    Canvas c(4, 4);
    c.Fill({2, 2, 2, 4}, kRed);
    // Right and bottom lie before left and top; the corners are not swapped to make a drawable
    // rectangle.
    c.Fill({3, 3, 1, 1}, kRed);
    std::vector<COLORREF> white(16, kWhite);
    EXPECT_EQ(c.Colours(), white);
}

TEST_F(Raster, FrameRectDrawsOnePixelInside) {
    Canvas c(6, 5);
    HBRUSH b = CreateSolidBrush(kBlue);
    // Right and bottom are exclusive, so the frame runs along columns 0 and 4 and rows 0 and 3,
    // and the inside keeps its white.
    RECT r{0, 0, 5, 4};
    FrameRect(c.dc(), &r, b);
    DeleteObject(b);
    EXPECT_EQ(c.Row(0, kBlue), "#####.");
    EXPECT_EQ(c.Row(1, kBlue), "#...#.");
    EXPECT_EQ(c.Row(2, kBlue), "#...#.");
    EXPECT_EQ(c.Row(3, kBlue), "#####.");
    EXPECT_EQ(c.Row(4, kBlue), "......");
}

// One line and the complete set of pixels it should set: the start point belongs to it and the end
// point does not, so a line of no length sets none.
struct LineCase {
    const char* name;
    int16_t x0, y0, x1, y1;
    std::vector<std::pair<int, int>> ink;
};

TEST_F(Raster, LineToStopsOneShortOfTheEndPoint) {
    const LineCase cases[] = {
        {"right", 1, 1, 5, 1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"left", 5, 2, 1, 2, {{5, 2}, {4, 2}, {3, 2}, {2, 2}}},
        {"down", 0, 0, 0, 3, {{0, 0}, {0, 1}, {0, 2}}},
        {"up", 3, 4, 3, 1, {{3, 4}, {3, 3}, {3, 2}}},
        {"diagonal", 0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"single point", 2, 2, 2, 2, {}},
    };
    for (const LineCase& lc : cases) {
        SCOPED_TRACE(lc.name);
        Canvas c(7, 6);
        HGDIOBJ old = SelectObject(c.dc(), GetStockObject(BLACK_PEN));
        MoveTo(c.dc(), lc.x0, lc.y0);
        LineTo(c.dc(), lc.x1, lc.y1);
        SelectObject(c.dc(), old);
        std::vector<COLORREF> expected(7 * 6, kWhite);
        // Row-major index, with 7 being the canvas width: (2, 1) is entry 1 * 7 + 2 = 9. The
        // factor must follow the width of the canvas above.
        for (auto [x, y] : lc.ink) expected[size_t(y * 7 + x)] = kBlack;
        EXPECT_EQ(c.Colours(), expected);
    }
}

TEST_F(Raster, LineToLeavesTheCurrentPositionAtTheEndPoint) {
    Canvas c(6, 3);
    MoveTo(c.dc(), 0, 1);
    LineTo(c.dc(), 2, 1);
    // Starts at (2, 1), the pixel the first line left out, so joined lines neither leave a gap nor
    // draw the joint twice.
    LineTo(c.dc(), 4, 1);
    EXPECT_EQ(c.Row(1, kBlack), "####..");
    // MoveTo returns the position it replaces, with x in the low word and y in the high word.
    EXPECT_EQ(MoveTo(c.dc(), 0, 0), MAKELONG(4, 1));
}

TEST_F(Raster, NullPenDrawsNothingButMoves) {
    Canvas c(5, 2);
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    MoveTo(c.dc(), 0, 0);
    LineTo(c.dc(), 5, 0);
    EXPECT_EQ(c.Row(0, kBlack), ".....");
    // The position moved to the end point although nothing was drawn.
    EXPECT_EQ(MoveTo(c.dc(), 0, 0), MAKELONG(5, 0));
    SelectObject(c.dc(), GetStockObject(BLACK_PEN));
}

TEST_F(Raster, Rop2ModesCombinePenAndDestination) {
    const COLORREF dst = RGB(0x0F, 0xF0, 0x55), pen = RGB(0x33, 0x35, 0x99);
    // Modes work bit by bit on each channel. For red, pen 0x33 and destination 0x0F give 0x3C for
    // xor, 0x03 for mask and 0x3F for merge. The inverted value is cut to 24 bits because the top
    // byte of a colour read back is zero.
    const struct {
        int mode;
        COLORREF expected;
    } cases[] = {
        {R2_COPYPEN, pen},           {R2_XORPEN, pen ^ dst}, {R2_NOT, ~dst & 0xFFFFFF},
        {R2_BLACK, 0},               {R2_WHITE, 0xFFFFFF},   {R2_NOP, dst},
        {9 /*mask*/, pen & dst},     {15 /*merge*/, pen | dst},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.mode);
        Canvas c(4, 1, false, dst);
        HPEN p = CreatePen(PS_SOLID, 1, pen);
        HGDIOBJ old = SelectObject(c.dc(), p);
        // Returns the mode it replaces, which is the copying default because the DC is new for
        // each case.
        EXPECT_EQ(SetROP2(c.dc(), tc.mode), R2_COPYPEN);
        MoveTo(c.dc(), 0, 0);
        LineTo(c.dc(), 3, 0);
        EXPECT_EQ(c.At(0, 0), tc.expected);
        EXPECT_EQ(c.At(2, 0), tc.expected);
        EXPECT_EQ(c.At(3, 0), dst);
        SelectObject(c.dc(), old);
        DeleteObject(p);
    }
}

TEST_F(Raster, XorLineTwiceRestoresTheDestination) {
    Canvas c(5, 5, false, RGB(10, 200, 30));
    std::vector<COLORREF> before = c.Colours();
    HPEN p = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
    HGDIOBJ old = SelectObject(c.dc(), p);
    SetROP2(c.dc(), R2_XORPEN);
    // Applying the same xor twice cancels out, provided both passes hit the same pixels. LineTo
    // moves the position, so each pass has to go back to the start first.
    for (int i = 0; i < 2; ++i) {
        MoveTo(c.dc(), 0, 0);
        LineTo(c.dc(), 5, 4);
    }
    EXPECT_EQ(c.Colours(), before);
    SelectObject(c.dc(), old);
    DeleteObject(p);
}

// An 8x8 pattern with one black pixel at (0, 0).
HBRUSH DotBrush(bool mono) {
    // This canvas and its bitmap are gone once the function returns. The brush outlives them
    // because it takes a copy of the pixels; the caller has to delete it.
    Canvas pattern(8, 8, mono);
    SetPixel(pattern.dc(), 0, 0, kBlack);
    return CreatePatternBrush(pattern.bitmap());
}

TEST_F(Raster, PatternBrushIsAlignedToTheDeviceOrigin) {
    Canvas c(20, 20);
    HBRUSH b = DotBrush(false);
    RECT r{3, 3, 20, 20};
    FillRect(c.dc(), &r, b);
    EXPECT_EQ(c.At(8, 8), kBlack);
    EXPECT_EQ(c.At(16, 8), kBlack);
    // Would be black if the pattern started at the rectangle's corner instead of the DC's origin.
    EXPECT_EQ(c.At(3, 3), kWhite);
    EXPECT_EQ(c.At(9, 8), kWhite);
    EXPECT_EQ(c.At(0, 0), kWhite);  // outside the rectangle

    // On a display DC the pattern follows the DC's origin, not the screen's.
    HDC screen = DisplayDC(5, 7, {0, 0, 100, 100});
    RECT all{0, 0, 30, 30};
    FillRect(screen, &all, b);
    EXPECT_EQ(GetPixel(screen, 8, 8), kBlack);
    // DC pixel (8, 8) plus the origin (5, 7) is screen pixel (13, 15).
    EXPECT_EQ(ScreenPixel(13, 15), kBlack);
    EXPECT_EQ(ScreenPixel(8, 8), kWhite);
    kv16::DeleteDisplayDC(screen);
    DeleteObject(b);
}

TEST_F(Raster, MonochromePatternTakesTheDcColours) {
    Canvas c(8, 8);
    HBRUSH b = DotBrush(true);
    // The colours are set after the brush was made and still apply, so they are looked up when
    // filling. The black dot is the 0 bit and turns red; the white rest turns green.
    SetTextColor(c.dc(), kRed);  // 0 bits
    SetBkColor(c.dc(), kGreen);  // 1 bits
    RECT r{0, 0, 8, 8};
    FillRect(c.dc(), &r, b);
    EXPECT_EQ(c.At(0, 0), kRed);
    EXPECT_EQ(c.At(1, 0), kGreen);
    EXPECT_EQ(c.At(7, 7), kGreen);
    DeleteObject(b);
}

TEST_F(Raster, PatternBrushCopiesTheBitmapAtCreation) {
    Canvas pattern(8, 8);
    HBRUSH b = CreatePatternBrush(pattern.bitmap());
    // Repainting the source bitmap after the brush exists must not reach the brush, which still
    // fills with white.
    pattern.Fill({0, 0, 8, 8}, kRed);
    Canvas c(8, 8, false, kBlue);
    RECT r{0, 0, 8, 8};
    FillRect(c.dc(), &r, b);
    EXPECT_EQ(c.At(4, 4), kWhite);
    DeleteObject(b);
}

TEST_F(Raster, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    Canvas c(6, 5);
    HBRUSH b = CreateSolidBrush(kRed);
    HGDIOBJ oldBrush = SelectObject(c.dc(), b);
    // The right and bottom edges are exclusive: the outline takes columns 0 to 4 and rows 0 to 3,
    // leaving columns 1 to 3 of the inner rows to the brush.
    Rectangle(c.dc(), 0, 0, 5, 4);
    EXPECT_EQ(c.Row(0, kBlack), "#####.");
    EXPECT_EQ(c.Row(1, kRed), ".###..");
    EXPECT_EQ(c.Row(1, kBlack), "#...#.");
    EXPECT_EQ(c.Row(3, kBlack), "#####.");

    // Without a pen the fill stops one pixel short on the right and bottom.
    c.Fill({0, 0, 6, 5}, kWhite);
    HGDIOBJ oldPen = SelectObject(c.dc(), GetStockObject(NULL_PEN));
    Rectangle(c.dc(), 0, 0, 5, 4);
    EXPECT_EQ(c.Row(0, kRed), "####..");
    EXPECT_EQ(c.Row(2, kRed), "####..");
    EXPECT_EQ(c.Row(3, kRed), "......");
    SelectObject(c.dc(), oldPen);
    SelectObject(c.dc(), oldBrush);
    DeleteObject(b);
}

TEST_F(Raster, SetPixelAndGetPixel) {
    Canvas c(3, 3);
    // SetPixel returns the colour actually stored, or CLR_INVALID when the point is off the
    // bitmap, as for row 3 below.
    EXPECT_EQ(SetPixel(c.dc(), 1, 2, kBlue), kBlue);
    EXPECT_EQ(c.At(1, 2), kBlue);
    EXPECT_EQ(GetPixel(c.dc(), 3, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(c.dc(), -1, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(c.dc(), 0, 3, kBlue), CLR_INVALID);

    // A monochrome bitmap keeps the nearest of black and white.
    Canvas mono(2, 1, true);
    // The result is white, not the light grey asked for, since that is what one bit can hold.
    EXPECT_EQ(SetPixel(mono.dc(), 0, 0, RGB(200, 200, 180)), kWhite);
    EXPECT_EQ(SetPixel(mono.dc(), 1, 0, RGB(255, 0, 0)), kBlack);
}

TEST_F(Raster, PatBltOperations) {
    const COLORREF dst = RGB(0x12, 0x34, 0x56);
    const struct {
        DWORD rop;
        COLORREF expected;
    } cases[] = {{PATCOPY, kRed}, {DSTINVERT, ~dst & 0xFFFFFF}, {BLACKNESS, kBlack}, {WHITENESS, kWhite}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.rop);
        Canvas c(4, 4, false, dst);
        HBRUSH b = CreateSolidBrush(kRed);
        HGDIOBJ old = SelectObject(c.dc(), b);
        // The last two sizes are width and height, not a corner, so pixels 1 and 2 change on each
        // axis and (3, 3) keeps its colour.
        PatBlt(c.dc(), 1, 1, 2, 2, tc.rop);
        EXPECT_EQ(c.At(1, 1), tc.expected);
        EXPECT_EQ(c.At(2, 2), tc.expected);
        EXPECT_EQ(c.At(3, 3), dst);
        SelectObject(c.dc(), old);
        DeleteObject(b);
    }
}

}  // namespace
