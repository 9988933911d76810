/*
 * Paints small canvases in known colours, copies between them with BitBlt or StretchBlt, and reads
 * single pixels back to check the result. Where a copy crosses between monochrome and colour, the
 * text and background colours of the device contexts decide the outcome, so they are set before
 * the blit. The tests build their own canvases and share no pixels, except that the last one draws
 * on the screen and clears its patch first.
 */
#include "gdi_fixture.h"

namespace {

using Blit = GdiTest;

TEST_F(Blit, RasterOperationsCombineSourcePatternAndDestination) {
    // The colours share some bits and differ in others, so no two rows expect the same result. In
    // the red byte, 0x0F and 0x33 give 0x3C by XOR, 0x03 by AND and 0x3F by OR.
    const COLORREF src = RGB(0x0F, 0xF0, 0x35), dst = RGB(0x33, 0x55, 0xF0), pat = RGB(0x81, 0x42, 0x24);
    const struct {
        const char* name;
        DWORD rop;
        COLORREF expected;
    } cases[] = {
        {"SRCCOPY", SRCCOPY, src},
        {"SRCINVERT", SRCINVERT, src ^ dst},
        {"SRCAND", SRCAND, src & dst},
        {"SRCPAINT", SRCPAINT, src | dst},
        {"NOTSRCCOPY", NOTSRCCOPY, ~src & 0xFFFFFF},
        {"PATCOPY", PATCOPY, pat},
        {"BLACKNESS", BLACKNESS, kBlack},
        {"WHITENESS", WHITENESS, kWhite},
        {"DSTINVERT", DSTINVERT, ~dst & 0xFFFFFF},
        {"MERGECOPY", 0x00C000CA, src & pat},
        {"PATINVERT", 0x005A0049, pat ^ dst},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Canvas from(3, 3, false, src), to(4, 4, false, dst);
        HBRUSH b = CreateSolidBrush(pat);
        HGDIOBJ old = SelectObject(to.dc(), b);
        // The 2 by 2 block covers (1,1) to (2,2) of a 4 by 4 canvas, so the checks take its two
        // opposite corners and the pixels just outside them.
        BitBlt(to.dc(), 1, 1, 2, 2, from.dc(), 0, 0, tc.rop);
        EXPECT_EQ(to.At(1, 1), tc.expected);
        EXPECT_EQ(to.At(2, 2), tc.expected);
        EXPECT_EQ(to.At(0, 0), dst);
        EXPECT_EQ(to.At(3, 3), dst);
        // The brush has to be out of the device context before it can be deleted.
        SelectObject(to.dc(), old);
        DeleteObject(b);
    }
}

TEST_F(Blit, MonochromeSourceTakesTheDestinationColours) {
    Canvas mono(2, 1, true);
    SetPixel(mono.dc(), 0, 0, kBlack);
    SetPixel(mono.dc(), 1, 0, kWhite);
    Canvas to(2, 1);
    SetTextColor(to.dc(), kRed);  // 0 bits
    SetBkColor(to.dc(), kBlue);   // 1 bits
    BitBlt(to.dc(), 0, 0, 2, 1, mono.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(to.At(0, 0), kRed);
    EXPECT_EQ(to.At(1, 0), kBlue);
}

TEST_F(Blit, ColourSourceBecomesWhiteWhereItMatchesItsBackground) {
    Canvas from(3, 1, false, kGreen);
    SetPixel(from.dc(), 1, 0, kRed);
    SetPixel(from.dc(), 2, 0, RGB(0, 254, 0));  // close is not equal
    SetBkColor(from.dc(), kGreen);
    Canvas mask(3, 1, true, kBlack);
    BitBlt(mask.dc(), 0, 0, 3, 1, from.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(mask.At(0, 0), kWhite);
    EXPECT_EQ(mask.At(1, 0), kBlack);
    EXPECT_EQ(mask.At(2, 0), kBlack);
}

// The three-blit transparency: image XOR, mask AND, image XOR leaves the
// background where the image had the transparent colour.
TEST_F(Blit, MaskedBlitLeavesTheBackgroundAtTransparentPixels) {
    const COLORREF transparent = RGB(255, 0, 255), background = RGB(10, 20, 30);
    Canvas image(2, 1, false, transparent);
    SetPixel(image.dc(), 1, 0, kRed);
    Canvas mask(2, 1, true);
    SetBkColor(image.dc(), transparent);
    BitBlt(mask.dc(), 0, 0, 2, 1, image.dc(), 0, 0, SRCCOPY);
    Canvas to(2, 1, false, background);
    // White and black turn the mask into all ones and all zeros. Other colours would let the AND
    // below change the picture.
    SetBkColor(to.dc(), kWhite);
    SetTextColor(to.dc(), kBlack);
    // At the transparent pixel (10,20,30) becomes (245,20,225), the white mask keeps it, and the
    // second XOR restores it. At the red pixel the black mask clears everything, so the last XOR
    // leaves pure red.
    BitBlt(to.dc(), 0, 0, 2, 1, image.dc(), 0, 0, SRCINVERT);
    BitBlt(to.dc(), 0, 0, 2, 1, mask.dc(), 0, 0, SRCAND);
    BitBlt(to.dc(), 0, 0, 2, 1, image.dc(), 0, 0, SRCINVERT);
    EXPECT_EQ(to.At(0, 0), background);
    EXPECT_EQ(to.At(1, 0), kRed);
}

TEST_F(Blit, OverlappingCopyWithinOneBitmapDoesNotSmear) {
    Canvas c(5, 1);
    for (int x = 0; x < 5; ++x) SetPixel(c.dc(), int16_t(x), 0, RGB(BYTE(x * 10), 0, 0));
    // The reds 0, 10, 20, 30, 40 must become 0, 0, 10, 20, 30. A left-to-right copy that read its
    // own output would spread the first 0 over the whole row.
    BitBlt(c.dc(), 1, 0, 4, 1, c.dc(), 0, 0, SRCCOPY);
    for (int x = 1; x < 5; ++x) EXPECT_EQ(c.At(x, 0), RGB(BYTE((x - 1) * 10), 0, 0)) << x;
}

TEST_F(Blit, DestinationClipRegionIsRespected) {
    Canvas from(4, 4, false, kRed), to(4, 4);
    HRGN clip = CreateRectRgn(0, 0, 2, 4);
    SelectClipRgn(to.dc(), clip);
    // SelectClipRgn works from a copy, so the region can be deleted at once and the clip still
    // holds.
    DeleteObject(clip);
    BitBlt(to.dc(), 0, 0, 4, 4, from.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(to.Row(2, kRed), "##..");
}

TEST_F(Blit, StretchBltPicksTheNearestSourcePixel) {
    Canvas from(2, 2);
    SetPixel(from.dc(), 0, 0, kRed);
    SetPixel(from.dc(), 1, 0, kGreen);
    SetPixel(from.dc(), 0, 1, kBlue);
    SetPixel(from.dc(), 1, 1, kBlack);
    Canvas big(4, 4);
    EXPECT_EQ(SetStretchBltMode(big.dc(), COLORONCOLOR), BLACKONWHITE);
    // Each source pixel fills a 2 by 2 square: (2,1) maps back to (1,0), which is green.
    StretchBlt(big.dc(), 0, 0, 4, 4, from.dc(), 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(big.At(0, 0), kRed);
    EXPECT_EQ(big.At(1, 1), kRed);
    EXPECT_EQ(big.At(2, 1), kGreen);
    EXPECT_EQ(big.At(1, 2), kBlue);
    EXPECT_EQ(big.At(3, 3), kBlack);

    Canvas small(1, 1);
    // Shrinking takes the top-left pixel, neither a blend nor the black one at the centre.
    StretchBlt(small.dc(), 0, 0, 1, 1, big.dc(), 0, 0, 4, 4, SRCCOPY);
    EXPECT_EQ(small.At(0, 0), kRed);
}

TEST_F(Blit, StretchBltWithOneNegativeExtentMirrors) {
    Canvas from(2, 1);
    SetPixel(from.dc(), 0, 0, kRed);
    SetPixel(from.dc(), 1, 0, kGreen);
    Canvas to(2, 1);
    // A width of -2 from x = 1 covers pixels 1 and 0 in that order, so the first source pixel
    // lands on the right.
    StretchBlt(to.dc(), 1, 0, -2, 1, from.dc(), 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(to.At(0, 0), kGreen);
    EXPECT_EQ(to.At(1, 0), kRed);
}

TEST_F(Blit, ScreenToMemoryAndBack) {
    HDC screen = DisplayDC(100, 50, {100, 50, 110, 60});
    // Earlier tests in the process may have drawn the desktop here.
    const RECT visible{0, 0, 10, 10};
    FillRect(screen, &visible, HBRUSH(GetStockObject(BLACK_BRUSH)));
    Canvas c(3, 3, false, kBlue);
    // The origin of this device context is at (100,50) on the screen, so a blit to (2,2) begins at
    // (102,52).
    BitBlt(screen, 2, 2, 3, 3, c.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(ScreenPixel(102, 52), kBlue);
    EXPECT_EQ(ScreenPixel(101, 52), kBlack);
    Canvas back(3, 3);
    BitBlt(back.dc(), 0, 0, 3, 3, screen, 2, 2, SRCCOPY);
    EXPECT_EQ(back.At(1, 1), kBlue);
    kv16::DeleteDisplayDC(screen);
}

}  // namespace
