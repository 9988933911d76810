/*
 * Checks handle lifetime, DC state, metafile playback and clipping through the GDI calls
 * themselves, reading the results back as return values, pixels and clip boxes. Objects, DcState
 * and Clipping are aliases of one fixture, so they only group the tests; its SetUp resets the GDI
 * before each of them. Drawing mostly goes to a Canvas, which owns a memory DC and its bitmap,
 * while the display DC test reads the screen. Pens, brushes and bitmaps have to leave the DC
 * before they are deleted, because deleting a selected object is expected to fail.
 */
#include <cstring>

#include "gdi_fixture.h"
#include "kv16/testing.h"

namespace {

using Objects = GdiTest;
using DcState = GdiTest;
using Clipping = GdiTest;

TEST_F(Objects, LiveCountFollowsCreationAndDeletionButNotDCs) {
    size_t base = GdiLiveObjects();
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kRed);
    HRGN rgn = CreateRectRgn(0, 0, 1, 1);
    HDC dc = CreateCompatibleDC(0);
    // Four handles were made but only pen, brush and region count: neither the DC nor the bitmap
    // it starts with adds to the total.
    EXPECT_EQ(GdiLiveObjects(), base + 3);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(rgn));
    EXPECT_FALSE(DeleteObject(rgn));  // already gone
    DeleteDC(dc);
    // Back at base exactly, so the refused second delete of the region did not lower the count
    // again.
    EXPECT_EQ(GdiLiveObjects(), base);
}

TEST_F(Objects, SelectedObjectsCannotBeDeletedStockOnesAreIgnored) {
    HDC dc = CreateCompatibleDC(0);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ old = SelectObject(dc, pen);
    EXPECT_EQ(old, GetStockObject(BLACK_PEN));
    EXPECT_FALSE(DeleteObject(pen));
    // SelectObject hands back the object it replaces, which shows the pen was still current after
    // the refused delete. Now that it is out of the DC, the next delete succeeds.
    EXPECT_EQ(SelectObject(dc, old), pen);
    EXPECT_TRUE(DeleteObject(pen));

    // Read before the Canvas below exists, since its bitmap would raise the count.
    size_t live = GdiLiveObjects();
    // Deleting a stock object reports success yet frees nothing, so callers need not tell stock
    // handles from their own.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GdiLiveObjects(), live);
    Canvas c(2, 1, false, kRed);
    RECT r{0, 0, 1, 1};
    FillRect(c.dc(), &r, HBRUSH(GetStockObject(WHITE_BRUSH)));  // still usable
    EXPECT_EQ(c.At(0, 0), kWhite);
    DeleteDC(dc);
}

TEST_F(Objects, ObjectsInASavedStateAreStillInUse) {
    HDC dc = CreateCompatibleDC(0);
    HBRUSH brush = CreateSolidBrush(kRed);
    HGDIOBJ old = SelectObject(dc, brush);
    SaveDC(dc);
    // The brush is no longer current, but the saved state still refers to it. Freeing it here
    // would leave RestoreDC with a dead handle.
    SelectObject(dc, old);
    EXPECT_FALSE(DeleteObject(brush));
    // Restoring the latest save (-1) makes the brush current again, so it must be selected out
    // once more before it can be deleted.
    RestoreDC(dc, -1);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(brush));
    DeleteDC(dc);
}

TEST_F(Objects, ABitmapLivesInOneDcAtATime) {
    HDC a = CreateCompatibleDC(0), b = CreateCompatibleDC(0);
    HBITMAP bm = CreateCompatibleBitmap(0, 4, 4);
    HGDIOBJ oldA = SelectObject(a, bm);
    EXPECT_NE(oldA, 0);
    // Zero means refused: the bitmap is still in DC a, and it stays there, so the delete below
    // fails as well.
    EXPECT_EQ(SelectObject(b, bm), 0);
    EXPECT_FALSE(DeleteObject(bm));
    SelectObject(a, oldA);
    EXPECT_NE(SelectObject(b, bm), 0);
    DeleteDC(b);  // deleting the DC frees the bitmap for deletion
    EXPECT_TRUE(DeleteObject(bm));
    DeleteDC(a);
}

// Reads a bitmap's description. GetObject must report the full structure size as copied; a
// mismatch is recorded but does not stop the test, and whatever was not written stays zero.
BITMAP InfoOf(HBITMAP h) {
    BITMAP bm{};
    EXPECT_EQ(GetObject(h, sizeof bm, &bm), int16_t(sizeof bm));
    return bm;
}

TEST_F(Objects, CompatibleBitmapsFollowTheDc) {
    HDC mem = CreateCompatibleDC(0);
    HBITMAP colour = CreateCompatibleBitmap(0, 10, 3);
    BITMAP info = InfoOf(colour);
    EXPECT_EQ(info.bmWidth, 10);
    EXPECT_EQ(info.bmHeight, 3);
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_EQ(info.bmPlanes, 1);
    // 10 pixels of 32 bits take 10 * 4 = 40 bytes a row.
    EXPECT_EQ(info.bmWidthBytes, 40);

    // A fresh memory DC holds a 1x1 monochrome bitmap, so its compatible bitmaps are monochrome.
    HBITMAP mono = CreateCompatibleBitmap(mem, 17, 2);
    info = InfoOf(mono);
    EXPECT_EQ(info.bmBitsPixel, 1);
    // 17 pixels of one bit need 3 bytes, and rows are padded to whole 16-bit words, which makes 4.
    EXPECT_EQ(info.bmWidthBytes, 4);
    // Gives back the monochrome bitmap the DC was created with and leaves the DC holding a colour
    // one, so the next compatible bitmap made from it has 32 bits.
    HGDIOBJ initial = SelectObject(mem, colour);
    info = InfoOf(initial);
    EXPECT_EQ(info.bmWidth, 1);
    EXPECT_EQ(info.bmBitsPixel, 1);
    HBITMAP fromColour = CreateCompatibleBitmap(mem, 2, 2);
    EXPECT_EQ(InfoOf(fromColour).bmBitsPixel, 32);
    // The colour bitmap has to leave the DC before the loop below can delete it.
    SelectObject(mem, initial);
    for (HBITMAP h : {colour, mono, fromColour}) DeleteObject(h);
    DeleteDC(mem);
}

TEST_F(Objects, MonochromeBitsAreWordAlignedRowsOneIsWhite) {
    // Three pixels fit one byte, padded to two, so the second row starts at 0x40. The highest bit
    // is the leftmost pixel: 0x80 sets x = 0 in row 0, and 0x40 sets x = 1 in row 1.
    const BYTE bits[] = {0x80, 0x00, 0x40, 0x00};  // 2 rows of 3 pixels
    HBITMAP bm = CreateBitmap(3, 2, 1, 1, bits);
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, bm);
    EXPECT_EQ(GetPixel(dc, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(dc, 1, 0), kBlack);
    EXPECT_EQ(GetPixel(dc, 1, 1), kWhite);
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
}

TEST_F(Objects, GetObjectOfAFontGivesItsLogFont) {
    HFONT f = CreateFont(-13, 0, 0, 0, FW_BOLD, 1, 0, 0, 0, 0, 0, 0, 0, "Courier New");
    LOGFONT lf{};
    EXPECT_EQ(GetObject(f, sizeof lf, &lf), int16_t(sizeof lf));
    // The height comes back with its sign, which tells character height from cell height.
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
    DeleteObject(f);
}

TEST_F(Objects, PalettesAreTrackedButMapNothing) {
    HDC dc = CreateCompatibleDC(0);
    COLORREF colours[] = {kRed, kGreen};
    HPALETTE pal = CreateSimplePalette(2, colours);
    EXPECT_EQ(SelectPalette(dc, pal, TRUE16), GetStockObject(DEFAULT_PALETTE));
    // Zero entries are mapped although the palette holds two colours, yet the palette still counts
    // as in use while selected, as the refused delete shows.
    EXPECT_EQ(RealizePalette(dc), 0);
    EXPECT_FALSE(DeleteObject(pal));
    EXPECT_EQ(SelectPalette(dc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), TRUE16), pal);
    EXPECT_TRUE(DeleteObject(pal));
    DeleteDC(dc);
}

TEST_F(Objects, DrawIconLeavesFullyTransparentPixels) {
    std::vector<uint32_t> argb(32 * 32, 0x00FFFFFF);  // transparent white
    argb[0] = 0xFF0000FF;                             // opaque blue (0xAARRGGBB)
    // Alpha only decides whether a pixel is drawn: half-opaque red arrives as full red at (2, 1),
    // not mixed with the green below it.
    argb[1] = 0x80FF0000;                             // partly opaque red
    HICON icon = CreateSimpleIcon(argb.data());
    Canvas c(34, 34, false, kGreen);
    DrawIcon(c.dc(), 1, 1, icon);
    EXPECT_EQ(c.At(1, 1), kBlue);
    EXPECT_EQ(c.At(2, 1), kRed);
    EXPECT_EQ(c.At(3, 1), kGreen);
    // The icon's last pixel, (31, 31), lands here because it is drawn at (1, 1).
    EXPECT_EQ(c.At(32, 32), kGreen);
    EXPECT_TRUE(DestroyIcon(icon));
}

TEST_F(Objects, DeviceCaps) {
    // The screen size must be set first, as a memory DC reports the resolution of the screen.
    kv16::EnsureScreen(800, 600);
    HDC dc = CreateCompatibleDC(0);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 600);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, CAPS1) & C1_TRANSPARENT, 0);
    DeleteDC(dc);
}

TEST_F(DcState, SaveAndRestoreBringBackEveryAttribute) {
    Canvas c(4, 4);
    HDC dc = c.dc();
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    int16_t level = SaveDC(dc);
    EXPECT_EQ(level, 1);
    SelectObject(dc, pen);
    SetROP2(dc, R2_XORPEN);
    SetTextColor(dc, kRed);
    SetBkColor(dc, kBlue);
    SetBkMode(dc, TRANSPARENT);
    HRGN clip = CreateRectRgn(0, 0, 1, 1);
    SelectClipRgn(dc, clip);
    // The DC keeps its own copy of the clip, so the region can go at once.
    DeleteObject(clip);
    EXPECT_EQ(SaveDC(dc), 2);
    SetTextColor(dc, kGreen);
    EXPECT_TRUE(RestoreDC(dc, level));  // back past both levels
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    EXPECT_EQ(GetTextColor(dc), kBlack);
    EXPECT_EQ(GetBkColor(dc), kWhite);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    RECT box;
    GetClipBox(dc, &box);
    // The clip set after the first save would give 1 here; 4 is the full width of the canvas.
    EXPECT_EQ(box.right, 4);
    // The return value is the pen current after the restore. Had the red pen stayed selected,
    // deleting it at the end would fail.
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), GetStockObject(BLACK_PEN));
    EXPECT_FALSE(RestoreDC(dc, -1));  // nothing saved any more
    EXPECT_TRUE(DeleteObject(pen));
}

TEST_F(DcState, AnisotropicMappingScalesLogicalToDevice) {
    Canvas c(10, 10);
    SetMapMode(c.dc(), MM_ANISOTROPIC);
    SetWindowExt(c.dc(), 5, 5);
    // One logical unit is now 10 / 5 = 2 pixels, so the rectangle from 1 to 3 covers pixels 2 to 5
    // on both axes, and the 10-pixel canvas measures 5 logical units.
    SetViewportExt(c.dc(), 10, 10);
    c.Fill({1, 1, 3, 3}, kRed);
    RECT box;
    GetClipBox(c.dc(), &box);
    EXPECT_EQ(box.right, 5);
    EXPECT_EQ(box.bottom, 5);
    SetMapMode(c.dc(), MM_TEXT);  // read device pixels
    EXPECT_EQ(c.Row(1, kRed), "..........");
    EXPECT_EQ(c.Row(2, kRed), "..####....");
    EXPECT_EQ(c.Row(5, kRed), "..####....");
    EXPECT_EQ(c.Row(6, kRed), "..........");
}

TEST_F(DcState, ExtentsAreIgnoredInTextMode) {
    Canvas c(4, 1);
    // With the 4 to 1 ratio applied, the one-pixel fill would cover the whole row.
    SetWindowExt(c.dc(), 1, 1);
    SetViewportExt(c.dc(), 4, 4);
    c.Fill({0, 0, 1, 1}, kRed);
    EXPECT_EQ(c.Row(0, kRed), "#...");
}

TEST_F(DcState, MetafilePlaysThroughTheTargetMapping) {
    HDC meta = CreateMetaFile(nullptr);
    HBRUSH red = CreateSolidBrush(kRed);
    RECT r{0, 0, 2, 1};
    FillRect(meta, &r, red);
    HPEN blue = CreatePen(PS_SOLID, 1, kBlue);
    HGDIOBJ oldPen = SelectObject(meta, blue);
    MoveTo(meta, 0, 2);
    LineTo(meta, 3, 2);
    // Takes the blue pen out of the recording DC so that it can be deleted after the metafile is
    // closed.
    SelectObject(meta, oldPen);
    SetPixel(meta, 3, 3, kGreen);
    HMETAFILE mf = CloseMetaFile(meta);
    DeleteObject(red);  // the metafile keeps its own copies
    DeleteObject(blue);

    Canvas c(8, 8);
    // The metafile itself is part of this count, which is why deleting it at the end gives live -
    // 1.
    size_t live = GdiLiveObjects();
    SetMapMode(c.dc(), MM_ANISOTROPIC);
    SetWindowExt(c.dc(), 4, 4);
    SetViewportExt(c.dc(), 8, 8);
    // Playback goes through a scale of 8 / 4 = 2. The 2 x 1 fill becomes 4 x 2 pixels, the line at
    // y = 2 runs along row 4 and stops before x = 6, and the pixel at (3, 3) lands on (6, 6).
    EXPECT_TRUE(PlayMetaFile(c.dc(), mf));
    SetMapMode(c.dc(), MM_TEXT);
    EXPECT_EQ(c.Row(0, kRed), "####....");
    EXPECT_EQ(c.Row(1, kRed), "####....");
    EXPECT_EQ(c.Row(4, kBlue), "######..");
    EXPECT_EQ(c.At(6, 6), kGreen);
    EXPECT_EQ(GdiLiveObjects(), live);
    // The pen selected during playback does not stay in the target DC.
    EXPECT_EQ(SelectObject(c.dc(), GetStockObject(BLACK_PEN)), GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteMetaFile(mf));
    EXPECT_EQ(GdiLiveObjects(), live - 1);
}

TEST_F(Clipping, SelectClipRgnCopiesTheRegionAndNullRestores) {
    Canvas c(6, 3);
    HRGN rgn = CreateRectRgn(1, 0, 3, 3);
    EXPECT_EQ(SelectClipRgn(c.dc(), rgn), SIMPLEREGION);
    // Subtracting the region from itself empties it; a DC that shared it would then draw nothing.
    CombineRgn(rgn, rgn, rgn, RGN_DIFF);  // changing the region afterwards changes nothing
    DeleteObject(rgn);
    c.Fill({0, 0, 6, 3}, kRed);
    EXPECT_EQ(c.Row(1, kRed), ".##...");
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.right, 3);
    SelectClipRgn(c.dc(), 0);
    GetClipBox(c.dc(), &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 6);
}

TEST_F(Clipping, SelectObjectOfARegionClipsAndReturnsItsType) {
    Canvas c(4, 1);
    HRGN a = CreateRectRgn(0, 0, 1, 1), b = CreateRectRgn(2, 0, 3, 1);
    CombineRgn(a, a, b, RGN_OR);
    // For a region the result is its type, not the previous object, so there is no old handle to
    // put back. Columns 0 and 2 do not touch, hence the complex type.
    EXPECT_EQ(SelectObject(c.dc(), a), COMPLEXREGION);
    c.Fill({0, 0, 4, 1}, kRed);
    EXPECT_EQ(c.Row(0, kRed), "#.#.");
    DeleteObject(a);
    DeleteObject(b);
}

TEST_F(Clipping, DisplayDcIsClippedToItsVisibleAreaAndPaintClip) {
    kv16::WindowGeometry g;
    g.valid = true;
    g.originX = 10;
    g.originY = 20;
    g.visible = kv16::Region(kv16::IRect{10, 20, 30, 40});
    g.visible.Subtract(kv16::IRect{20, 20, 30, 30});  // a window on top
    // The paint clip is in screen coordinates like the visible region: its right edge 25 less the
    // origin 10 gives the box.right of 15 below.
    kv16::Region paint(kv16::IRect{0, 0, 25, 100});
    HDC dc = kv16::CreateDisplayDC(77, g, &paint);
    EXPECT_EQ(kv16::WindowOfDC(dc), 77);
    // Reaches past the window on all sides, so only the clip limits what is painted.
    RECT all{-10, -10, 100, 100};
    HBRUSH b = CreateSolidBrush(kRed);
    FillRect(dc, &all, b);
    DeleteObject(b);
    EXPECT_EQ(ScreenPixel(10, 20), kRed);
    EXPECT_EQ(ScreenPixel(9, 20), kBlack);
    EXPECT_EQ(ScreenPixel(20, 25), kBlack);  // covered
    EXPECT_EQ(ScreenPixel(20, 35), kRed);
    EXPECT_EQ(ScreenPixel(25, 35), kBlack);  // outside the paint clip
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 15);
    EXPECT_EQ(box.bottom, 20);

    // A clip region is given in the DC's own coordinates.
    HRGN rgn = CreateRectRgn(0, 15, 2, 20);
    SelectClipRgn(dc, rgn);
    DeleteObject(rgn);
    GetClipBox(dc, &box);
    EXPECT_EQ(box.top, 15);
    EXPECT_EQ(box.right, 2);
    // Reading obeys the clip too: this pixel was painted red above but now lies outside the
    // region.
    EXPECT_EQ(GetPixel(dc, 0, 14), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 1, 16), kRed);
    kv16::DeleteDisplayDC(dc);
    EXPECT_EQ(kv16::WindowOfDC(dc), 0);
}

TEST_F(Clipping, CombineRgnModes) {
    const struct {
        int mode;
        int type;
        bool in0, in2, in4;  // x = 0 only in a, 2 in both, 4 only in b
    } cases[] = {
        {RGN_AND, SIMPLEREGION, false, true, false},  {RGN_OR, COMPLEXREGION, true, true, true},
        {RGN_XOR, COMPLEXREGION, true, false, true},  {RGN_DIFF, SIMPLEREGION, true, false, false},
        {RGN_COPY, SIMPLEREGION, true, true, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.mode);
        // Region a covers columns 0 to 2 and b columns 2 to 4, sharing column 2. The output region
        // must exist beforehand; CombineRgn replaces its contents.
        HRGN a = CreateRectRgn(0, 0, 3, 1), b = CreateRectRgn(2, 0, 5, 1), out = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(out, a, b, tc.mode), tc.type);
        EXPECT_EQ(bool(PtInRegion(out, 0, 0)), tc.in0);
        EXPECT_EQ(bool(PtInRegion(out, 2, 0)), tc.in2);
        EXPECT_EQ(bool(PtInRegion(out, 4, 0)), tc.in4);
        // Right edges are exclusive, so column 5 is outside even where b takes part.
        EXPECT_FALSE(PtInRegion(out, 5, 0));
        for (HRGN h : {a, b, out}) DeleteObject(h);
    }
    HRGN a = CreateRectRgn(0, 0, 1, 1), out = CreateRectRgn(0, 0, 0, 0);
    // An empty result is reported as its own type and is not an error.
    EXPECT_EQ(CombineRgn(out, a, a, RGN_DIFF), NULLREGION);
    DeleteObject(a);
    DeleteObject(out);
}

}  // namespace
