/*
 * Checks PaintFrame3D pixel by pixel against pictures built by hand. Each row of FRAME_CASES holds
 * the arguments, the outer rectangle, the inner rectangle expected back and a function that paints
 * the expected image with the helpers above the table. The same rows run twice: once with painting
 * on, comparing pixels, and once with it off, where the surface must stay untouched but the
 * rectangle must come out the same. Separate tests cover system colours, the question put to the
 * owner window and the grid brush.
 */
#include <gtest/gtest.h>

#include <functional>

#include "drawkit/frame3d.h"
#include "drawkit_fixture.h"
#include "frame_windows.h"
#include "kv16/testing.h"

namespace {

// Differs from all the colours below, so a pixel that was wrongly painted or wrongly skipped shows
// up in the comparison.
constexpr COLORREF CANVAS = RGB(51, 51, 51);
// Passed as the shadow, light, fill and border colours; each is distinct, so swapped colour
// arguments change the picture.
constexpr COLORREF S = RGB(128, 0, 0), L = RGB(0, 160, 0), F = RGB(0, 0, 170), B = RGB(10, 10, 10);
constexpr COLORREF G = OWNER_BACKGROUND;

struct FrameArgs {
    int16_t bevelSize, borderWidth, borderStyle, frameKind, bevelLook, fillBackground;
    int16_t innerBevelSize = 0, innerBevelLook = 0;
};

enum class Target { Child, TopLevel };

// PaintFrame3D gets a copy of rect and must turn it into inner; both exclude their right and
// bottom edges.
struct FrameCase {
    const char* name;
    FrameArgs args;
    RECT rect;
    RECT inner;
    std::function<void(ExpectedImage&)> paints;  // in drawing order
    Target target = Target::Child;
};

// One-pixel outline lying inside (l, t, r, b): for 0, 0, 10, 10 the last column and row are 9.
void Ring(ExpectedImage& img, int l, int t, int r, int b, COLORREF c) {
    img.Fill(l, t, r, t + 1, c).Fill(l, b - 1, r, b, c).Fill(l, t, l + 1, b, c).Fill(r - 1, t, r, b, c);
}

// One two-pen bevel ring of (l, t, r, b).
void BevelRing(ExpectedImage& img, int l, int t, int r, int b, COLORREF topLeft, COLORREF bottomRight) {
    // The bottom and right lines come second and so own the two shared corners: in a raised 10 x
    // 10 bevel, (9, 0) and (0, 9) are shadow, not light.
    img.Fill(l, t, r, t + 1, topLeft).Fill(l, t, l + 1, b, topLeft);
    img.Fill(r - 1, t, r, b, bottomRight).Fill(l, b - 1, r, b, bottomRight);
}

// Groove whose shadow rectangle is (l, t, r, b) drawn as lines to r and b.
void Groove(ExpectedImage& img, int l, int t, int r, int b) {
    // Light goes first and shadow over it, so shadow wins where they cross. The groove reaches
    // past its rectangle: for (2, 2, 10, 10) the right-hand shadow is column 10 and the light
    // column 11, while the bottom shadow is row 9 and the light row 10.
    img.Fill(l + 1, t + 1, r + 1, t + 2, L).Fill(l + 1, t + 1, l + 2, b + 1, L);
    img.Fill(l + 1, b, r + 1, b + 1, L).Fill(r + 1, t + 1, r + 2, b + 1, L);
    img.Fill(l, t, r, t + 1, S).Fill(l, t, l + 1, b, S).Fill(l, b - 1, r, b, S).Fill(r, t, r + 1, b, S);
}

// Here r and b are the pixels themselves, not exclusive edges: a border ring of 0, 0, 10, 10 has
// its corners at 0, 0, 9, 9.
void Corners(ExpectedImage& img, int l, int t, int r, int b, COLORREF c) {
    img.Fill(l, t, l + 1, t + 1, c).Fill(r, t, r + 1, t + 1, c).Fill(l, b, l + 1, b + 1, c).Fill(r, b, r + 1, b + 1, c);
}

// Bevel 4 on a 20 x 20 rectangle. The background blocks are one pixel larger than the bevel, 5 x
// 5, and go on last, so they cut row 4 off the right band and column 4 off the bottom one. They
// also reach pixel 20, just outside the rectangle. That extra pixel is why bevel 0 still paints
// (10, 0) and (0, 10) in a 10 x 10 case.
void ShadowRight4(ExpectedImage& img) {
    img.Fill(16, 4, 20, 20, S).Fill(4, 16, 20, 20, S).Fill(16, 0, 21, 5, G).Fill(0, 16, 5, 21, G);
}
// Not a mirror image of the right-hand shadow: the blocks are 4 wide across the band and 5 long,
// and start where the bands stop, at 16. With bevel 0 their width is 0, so nothing is painted.
void ShadowLeft4(ExpectedImage& img) {
    img.Fill(0, 0, 4, 16, S).Fill(0, 0, 16, 4, S).Fill(0, 16, 4, 21, G).Fill(16, 0, 21, 4, G);
}
void RaisedBevel1(ExpectedImage& img) { BevelRing(img, 0, 0, 10, 10, L, S); }

void ChiseledBorderGroove(ExpectedImage& img) {
    Ring(img, 0, 0, 10, 10, B);
    Groove(img, 1, 1, 9, 9);
}

// Parity is taken from surface coordinates, not from l and t, so the pattern does not move with
// the rectangle. The first light pixel is (1, 1).
void GridFill(ExpectedImage& img, int l, int t, int r, int b) {
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) img.Fill(x, y, x + 1, y + 1, (x % 2 == 0 || y % 2 == 0) ? F : L);
}

// The first braces follow FrameArgs: bevel size, border width, border style, kind, look, fill,
// then inner bevel size and look, which default to 0. The next two are the outer and the expected
// inner rectangle.
const FrameCase FRAME_CASES[] = {
    {"raised bevel", {1, 0, 0, 0, 0, 0}, {0, 0, 10, 10}, {1, 1, 9, 9}, RaisedBevel1},
    {"negative kind is the plain bevel", {1, 0, 0, -3, 0, 0}, {0, 0, 10, 10}, {1, 1, 9, 9}, RaisedBevel1},
    {"filled raised bevel", {1, 0, 0, 0, 0, 1}, {0, 0, 10, 10}, {1, 1, 9, 9},
     [](ExpectedImage& i) { i.Fill(0, 0, 10, 10, F); RaisedBevel1(i); }},
    {"rounded border", {1, 1, 2, 0, 0, 0}, {0, 0, 10, 10}, {2, 2, 8, 8},
     [](ExpectedImage& i) {
         // The corners must follow the ring, since they replace its corner pixels with the owner's
         // background. Border 1 plus bevel 1 gives the inset of 2.
         Ring(i, 0, 0, 10, 10, B);
         Corners(i, 0, 0, 9, 9, G);
         BevelRing(i, 1, 1, 9, 9, L, S);
     }},
    {"rounded border of a top-level window", {1, 1, 2, 1, 0, 0}, {0, 0, 10, 10}, {2, 2, 8, 8},
     [](ExpectedImage& i) {
         // Same picture as for the child window: the corners take the owner background here as
         // well.
         Ring(i, 0, 0, 10, 10, B);
         Corners(i, 0, 0, 9, 9, G);
         BevelRing(i, 1, 1, 9, 9, L, S);
     },
     Target::TopLevel},
    {"single border keeps its corners", {1, 1, 1, 1, 0, 0}, {0, 0, 10, 10}, {2, 2, 8, 8},
     [](ExpectedImage& i) {
         Ring(i, 0, 0, 10, 10, B);
         BevelRing(i, 1, 1, 9, 9, L, S);
     }},
    {"border style 3 is no border", {1, 1, 3, 0, 0, 0}, {0, 0, 10, 10}, {1, 1, 9, 9}, RaisedBevel1},
    {"two rounded border lines round the outer only", {0, 2, 2, 0, 0, 0}, {0, 0, 10, 10}, {2, 2, 8, 8},
     [](ExpectedImage& i) {
         // The second ring is painted after the corners and keeps its own, so (1, 1) stays in the
         // border colour.
         Ring(i, 0, 0, 10, 10, B);
         Corners(i, 0, 0, 9, 9, G);
         Ring(i, 1, 1, 9, 9, B);
     }},
    {"pressed", {3, 0, 0, 0, 1, 0}, {0, 0, 10, 10}, {3, 3, 10, 10},
     [](ExpectedImage& img) {
         // Only the top and left get shadow lines, so the inner rectangle moves to 3, 3 but keeps
         // its right and bottom at 10.
         for (int k = 0; k < 3; ++k) img.Fill(k, k, 10, k + 1, S).Fill(k, k, k + 1, 10, S);
     }},
    {"pressed deep", {3, 0, 0, 0, 2, 0}, {0, 0, 10, 10}, {5, 5, 10, 10},
     [](ExpectedImage& img) {
         // The deep look adds two lines to the bevel size: 3 + 2 = 5.
         for (int k = 0; k < 5; ++k) img.Fill(k, k, 10, k + 1, S).Fill(k, k, k + 1, 10, S);
     }},
    {"lowered", {2, 0, 0, 1, 3, 0}, {0, 0, 10, 10}, {2, 2, 8, 8},
     [](ExpectedImage& i) {
         BevelRing(i, 0, 0, 10, 10, S, L);
         BevelRing(i, 1, 1, 9, 9, S, L);
     }},
    {"chiseled, bevel 0, border", {0, 1, 1, 2, 0, 0}, {0, 0, 10, 10}, {2, 2, 8, 8}, ChiseledBorderGroove},
    {"chiseled without fill ignores the bevel size", {3, 1, 1, 2, 0, 0}, {0, 0, 10, 10}, {2, 2, 8, 8},
     ChiseledBorderGroove},
    {"chiseled rounded corners lie one further out", {0, 1, 2, 2, 0, 0}, {0, 0, 10, 10}, {2, 2, 8, 8},
     [](ExpectedImage& i) {
         Ring(i, 0, 0, 10, 10, B);
         // With 10 instead of 9, three of the four pixels fall outside the ring, whose own corners
         // at column 9 and row 9 keep the border colour.
         Corners(i, 0, 0, 10, 10, G);
         Groove(i, 1, 1, 9, 9);
     }},
    {"chiseled with grid fill", {2, 0, 0, 2, 0, 1}, {0, 0, 12, 12}, {2, 2, 10, 10},
     [](ExpectedImage& i) {
         // The fill covers 13 x 13 pixels, one more than the rectangle each way. With fill on, the
         // bevel size does count: 2 insets the groove to 2, 2, 10, 10.
         GridFill(i, 0, 0, 13, 13);
         Groove(i, 2, 2, 10, 10);
     }},
    {"chiseled, bevel 0, groove on the edge", {0, 0, 0, 2, 0, 0}, {0, 0, 10, 10}, {0, 0, 10, 10},
     [](ExpectedImage& i) { Groove(i, 0, 0, 10, 10); }},
    {"shadow right", {4, 0, 0, 3, 0, 0}, {0, 0, 20, 20}, {0, 0, 16, 16}, ShadowRight4},
    {"shadow right, filled", {4, 0, 0, 3, 0, 1}, {0, 0, 20, 20}, {0, 0, 16, 16},
     [](ExpectedImage& i) { i.Fill(0, 0, 20, 20, F); ShadowRight4(i); }},
    {"shadow right with border", {4, 1, 1, 3, 0, 0}, {0, 0, 20, 20}, {1, 1, 15, 15},
     [](ExpectedImage& i) { Ring(i, 0, 0, 16, 16, B); ShadowRight4(i); }},
    {"shadow right, pressed face", {6, 0, 0, 3, 1, 0}, {0, 0, 20, 20}, {2, 2, 16, 16},
     [](ExpectedImage& i) {
         // Pressing moves the face and its shadow by 2. Bevel 6 would put the face at 0 to 14; it
         // lands at 2 to 16, and the shadow runs to 22, beyond the rectangle. The strips along the
         // top and left are painted in the owner's background first.
         i.Fill(0, 0, 3, 21, G).Fill(0, 0, 21, 3, G);
         i.Fill(16, 8, 22, 22, S).Fill(8, 16, 22, 22, S).Fill(16, 2, 23, 9, G).Fill(2, 16, 9, 23, G);
     }},
    {"shadow left", {4, 0, 0, 4, 0, 0}, {0, 0, 20, 20}, {4, 4, 20, 20}, ShadowLeft4},
    {"kind 9 is shadow left", {4, 0, 0, 9, 0, 0}, {0, 0, 20, 20}, {4, 4, 20, 20}, ShadowLeft4},
    {"shadow left with two border lines", {4, 2, 1, 4, 0, 0}, {0, 0, 20, 20}, {6, 6, 18, 18},
     [](ExpectedImage& i) {
         Ring(i, 4, 4, 20, 20, B);
         Ring(i, 5, 5, 19, 19, B);
         ShadowLeft4(i);
     }},
    {"shadow left, deep pressed face", {4, 0, 0, 4, 2, 0}, {0, 0, 20, 20}, {2, 2, 18, 18},
     [](ExpectedImage& i) {
         // Here the shift is 2 up and left, from 4, 4, 20, 20 to 2, 2, 18, 18. The shapes are
         // those of ShadowLeft4 less 2, so some start at -2 and Fill clips them.
         i.Fill(18, 0, 21, 21, G).Fill(0, 18, 21, 21, G);
         i.Fill(-2, -2, 2, 14, S).Fill(-2, -2, 14, 2, S).Fill(-2, 14, 2, 19, G).Fill(14, -2, 19, 2, G);
     }},
    {"bevel 0, plain", {0, 0, 0, 0, 0, 0}, {0, 0, 10, 10}, {0, 0, 10, 10}, [](ExpectedImage&) {}},
    {"bevel 0, shadow left", {0, 0, 0, 4, 0, 0}, {0, 0, 10, 10}, {0, 0, 10, 10}, [](ExpectedImage&) {}},
    {"bevel 0, shadow right paints two single pixels", {0, 0, 0, 3, 0, 0}, {0, 0, 10, 10}, {0, 0, 10, 10},
     [](ExpectedImage& i) { i.Fill(10, 0, 11, 1, G).Fill(0, 10, 1, 11, G); }},
    {"inner raised bevel", {1, 0, 0, 1, 3, 0, 1, 1}, {0, 0, 10, 10}, {2, 2, 8, 8},
     [](ExpectedImage& i) {
         // The inner bevel starts where the outer one ends, and the two sizes add up to the inset
         // of 2.
         BevelRing(i, 0, 0, 10, 10, S, L);
         BevelRing(i, 1, 1, 9, 9, L, S);
     }},
    {"inner bevel look 0 is lowered", {0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 10, 10}, {1, 1, 9, 9},
     [](ExpectedImage& i) { BevelRing(i, 0, 0, 10, 10, S, L); }},
    {"inner groove", {1, 0, 0, 0, 0, 0, 1, 2}, {0, 0, 12, 12}, {2, 2, 10, 10},
     [](ExpectedImage& i) {
         BevelRing(i, 0, 0, 12, 12, L, S);
         // Outer bevel 1 plus inner size 1 puts the groove at 2, and the inner rectangle is the
         // groove's own rectangle, not one inside it.
         Groove(i, 2, 2, 10, 10);
     }},
    {"negative inner look asks the window itself", {0, 1, 2, 0, 0, 0, 0, -1}, {0, 0, 10, 10}, {1, 1, 9, 9},
     [](ExpectedImage& i) {
         Ring(i, 0, 0, 10, 10, B);
         // The corners take the child's own background instead of the owner's, the one difference
         // a negative inner look makes here.
         Corners(i, 0, 0, 9, 9, CHILD_BACKGROUND);
     }},
};

class PaintFrame3DTest : public ::testing::Test {
protected:
    // Larger than any rectangle in the table, so paint that spills over the right or bottom edge
    // still lands on compared pixels.
    PaintFrame3DTest() : surface(32, 32, CANVAS) {}

    RECT Paint(const FrameCase& c, int16_t paint) {
        const FrameArgs& a = c.args;
        RECT r = c.rect;
        const HWND hwnd = c.target == Target::Child ? windows.child() : windows.owner();
        // Through the named arguments, so a field handed to the wrong
        // argument shows in every case.
        PaintFrame3D(hwnd, surface.dc(),
                     FrameParams{.bevel = a.bevelSize, .border = a.borderWidth, .borderStyle = a.borderStyle,
                                 .kind = a.frameKind, .look = a.bevelLook, .fill = a.fillBackground,
                                 .shadowColor = S, .lightColor = L, .fillColor = F, .borderColor = B,
                                 .paint = paint, .innerBevel = a.innerBevelSize, .innerLook = a.innerBevelLook},
                     &r);
        return r;
    }

    FrameWindows windows;
    Surface surface;
};

TEST_F(PaintFrame3DTest, EdgeCasesPaintExactPixelsAndInnerRectangles) {
    for (const FrameCase& c : FRAME_CASES) {
        SCOPED_TRACE(c.name);
        surface.Clear(CANVAS);
        ExpectedImage want(32, 32, CANVAS);
        c.paints(want);
        {
            // Lives in its own block so that its pen is deselected and deleted before the next
            // case; ExpectRestored has to run while it still exists.
            CallerState state(surface.dc());
            EXPECT_EQ(Paint(c, 1), c.inner);
            state.ExpectRestored();
        }
        EXPECT_TRUE(SamePixels(surface, want));
    }
}

TEST_F(PaintFrame3DTest, WithoutPaintOnlyTheRectangleIsComputed) {
    const ExpectedImage untouched(32, 32, CANVAS);
    for (const FrameCase& c : FRAME_CASES) {
        // Only the value 1 turns painting on; other nonzero values must behave like 0.
        for (int16_t paint : {0, 2, -1}) {
            SCOPED_TRACE(c.name);
            surface.Clear(CANVAS);
            CallerState state(surface.dc());
            EXPECT_EQ(Paint(c, paint), c.inner);
            state.ExpectRestored();
            EXPECT_TRUE(SamePixels(surface, untouched));
        }
    }
}

TEST_F(PaintFrame3DTest, SystemColourReferencesAreResolved) {
    RECT r{0, 0, 10, 10};
    PaintFrame3D(windows.child(), surface.dc(), 1, 0, 0, 0, 0, 1, 0x80000010, 0x80000005, 0x8000000F, 0, 0, 0,
                 1, 0, 0, 0, &r);
    // One probe per colour: the middle for the fill, then the right edge for shadow and the left
    // edge for light, both away from the shared corners.
    EXPECT_EQ(surface.At(5, 5), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(surface.At(9, 5), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(surface.At(0, 5), GetSysColor(COLOR_WINDOW));
}

TEST_F(PaintFrame3DTest, OwnerIsAskedForItsColourWithItsOwnDc) {
    // With -1 in place, both words read 0xFFFF, so the checks below fail if the owner is never
    // asked.
    FrameWindows::lastOwnerLParam = -1;
    RECT r{0, 0, 10, 10};
    // No border and no shadow kind, so the plain bevel alone must already cause the question.
    PaintFrame3D(windows.child(), surface.dc(), 1, 0, 0, 0, 0, 0, S, L, F, B, 0, 0, 1, 0, 0, 0, &r);
    EXPECT_EQ(LOWORD(DWORD(FrameWindows::lastOwnerLParam)), windows.owner());
    EXPECT_EQ(HIWORD(DWORD(FrameWindows::lastOwnerLParam)), 0);
    EXPECT_NE(FrameWindows::lastOwnerWParam, surface.dc());
    EXPECT_NE(FrameWindows::lastOwnerWParam, 0);
}

TEST_F(PaintFrame3DTest, GridBrushHasPenColourOnEvenColumnsAndRows) {
    HBRUSH brush = CreateSolidBrush(L);
    HPEN pen = CreatePen(PS_SOLID, 1, F);
    // Counted after the brush and pen exist, so the difference is what CreateGridBrush itself
    // leaves behind.
    const size_t live = GdiLiveObjects();
    HBRUSH grid = CreateGridBrush(surface.dc(), brush, pen);
    EXPECT_EQ(GdiLiveObjects(), live + 1) << "only the brush itself survives";
    const RECT all{0, 0, 32, 32};
    FillRect(surface.dc(), &all, grid);
    DeleteObject(grid);
    ExpectedImage want(32, 32, CANVAS);
    GridFill(want, 0, 0, 32, 32);
    EXPECT_TRUE(SamePixels(surface, want));
    // Still the caller's to delete: the grid brush did not take over the brush and pen it was made
    // from.
    DeleteObject(brush);
    DeleteObject(pen);
}

}  // namespace
