/*
 * Draws short texts with DrawText3D and tells its passes apart by colour. PixelsOf collects the
 * positions of one colour, and the tests compare these sets with the plain text of style 0 moved
 * along the diagonal. Other tests check that later passes leave the background alone, that the
 * caller's DC and rectangle come back, and that system colours are resolved.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "drawkit/text3d.h"
#include "drawkit_fixture.h"
#include "kv16/testing.h"

namespace {

constexpr COLORREF CANVAS = RGB(255, 255, 255);
constexpr COLORREF MAIN = RGB(200, 0, 0), LIGHT = RGB(0, 200, 0), SHADOW = RGB(0, 0, 200);
constexpr COLORREF OPAQUE_BK = RGB(255, 255, 0);
constexpr UINT FORMAT = DT_SINGLELINE | DT_NOPREFIX;

using PixelSet = std::set<std::pair<int, int>>;

// Only exact matches count, so a blended edge pixel would belong to no set.
PixelSet PixelsOf(const Surface& s, COLORREF c) {
    PixelSet set;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.At(x, y) == c) set.insert({x, y});
    return set;
}

PixelSet Shifted(const PixelSet& set, int d) {
    PixelSet out;
    for (auto [x, y] : set) out.insert({x + d, y + d});
    return out;
}

// An empty inner set passes, so the tests also require that set to have pixels.
bool Contains(const PixelSet& outer, const PixelSet& inner) {
    for (const auto& p : inner)
        if (!outer.count(p)) return false;
    return true;
}

class DrawText3DTest : public ::testing::Test {
protected:
    DrawText3DTest() : surface(60, 30, CANVAS) {
        font = CreateFont(20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        oldFont = SelectObject(surface.dc(), font);
    }
    ~DrawText3DTest() override {
        // The font must be out of the DC before it can be deleted.
        SelectObject(surface.dc(), oldFont);
        DeleteObject(font);
    }
    // Draws "Hi" at (4, 4) in the given style and background mode.
    void Draw(int16_t style, int bkMode) {
        surface.Clear(CANVAS);
        SetBkMode(surface.dc(), bkMode);
        SetBkColor(surface.dc(), OPAQUE_BK);
        RECT r{4, 4, 56, 26};
        DrawText3D(surface.dc(), "Hi", -1, &r, FORMAT, style, MAIN, LIGHT, SHADOW);
    }
    // The glyph pixels of one plain DrawText at (4, 4).
    PixelSet PlainGlyphs() {
        // This redraws the surface, so the plain set has to be taken before the drawing under
        // test.
        Draw(0, TRANSPARENT);
        return PixelsOf(surface, MAIN);
    }

    Surface surface;
    HFONT font;
    HGDIOBJ oldFont;
};

struct StyleCase {
    int16_t style;
    int mainOffset;    // where the main colour lands, relative to style 0
    int lightOffset;   // -1: no light pass
    int shadowOffset;  // -1: no shadow pass
};

TEST_F(DrawText3DTest, PassesLandAtTheirOffsets) {
    const PixelSet plain = PlainGlyphs();
    ASSERT_FALSE(plain.empty());
    // Offsets are in pixels along both axes. In style 2 a glyph pixel at (10, 10) gives light at
    // (10, 10), main at (11, 11) and shadow at (12, 12). Styles 5 and -1 lie outside 1 to 4 and
    // draw like style 0.
    const StyleCase cases[] = {
        {0, 0, -1, -1}, {1, 1, 0, -1}, {2, 1, 0, 2}, {3, 0, 1, -1},
        {4, 1, 2, 0},   {5, 0, -1, -1}, {-1, 0, -1, -1},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.style);
        Draw(c.style, TRANSPARENT);
        // The main pass comes last, so its pixels are exactly the plain text moved.
        EXPECT_EQ(PixelsOf(surface, MAIN), Shifted(plain, c.mainOffset));
        const PixelSet light = PixelsOf(surface, LIGHT), shadow = PixelsOf(surface, SHADOW);
        if (c.lightOffset < 0) {
            EXPECT_TRUE(light.empty());
        } else {
            EXPECT_FALSE(light.empty());
            // Later passes cover parts of the light text, so what remains is a subset of the moved
            // plain text and not an equal set.
            EXPECT_TRUE(Contains(Shifted(plain, c.lightOffset), light));
        }
        if (c.shadowOffset < 0) {
            EXPECT_TRUE(shadow.empty());
        } else {
            EXPECT_FALSE(shadow.empty());
            EXPECT_TRUE(Contains(Shifted(plain, c.shadowOffset), shadow));
        }
    }
}

TEST_F(DrawText3DTest, OnlyTheFirstPassPaintsAnOpaqueBackground) {
    Draw(0, OPAQUE);
    const PixelSet plainBackground = PixelsOf(surface, OPAQUE_BK);
    ASSERT_FALSE(plainBackground.empty());
    // Background and glyph pixels together make the whole box that one opaque pass paints.
    PixelSet plainBox = plainBackground;
    for (const auto& p : PixelsOf(surface, MAIN)) plainBox.insert(p);

    for (int16_t style : {1, 2, 3, 4}) {
        SCOPED_TRACE(style);
        Draw(style, OPAQUE);
        const PixelSet background = PixelsOf(surface, OPAQUE_BK);
        EXPECT_FALSE(background.empty());
        // Style 3 draws its first pass one unit down and right.
        const PixelSet firstPassBox = Shifted(plainBox, style == 3 ? 1 : 0);
        // The passes are shifted against each other, so a later opaque pass would paint background
        // beyond one edge of this box.
        EXPECT_TRUE(Contains(firstPassBox, background)) << "a later pass painted its background";
    }
}

TEST_F(DrawText3DTest, RestoresTextColourModeAndRectangle) {
    for (int16_t style : {0, 1, 2, 3, 4, 7}) {
        for (int mode : {OPAQUE, TRANSPARENT}) {
            SCOPED_TRACE(style);
            SetBkMode(surface.dc(), mode);
            SetTextColor(surface.dc(), RGB(1, 2, 3));
            // Counted before both formats are drawn, so an object left by either shows up.
            const size_t live = GdiLiveObjects();
            // DT_CALCRECT changes the rectangle in every pass; the saved copy wins.
            for (UINT format : {FORMAT, UINT(FORMAT | DT_CALCRECT)}) {
                RECT r{3, 5, 50, 27};
                DrawText3D(surface.dc(), "Hi there", 8, &r, format, style, 0x80000008, 0x80000014, 0x80000010);
                EXPECT_EQ(r, (RECT{3, 5, 50, 27}));
            }
            EXPECT_EQ(GetBkMode(surface.dc()), mode);
            EXPECT_EQ(GetTextColor(surface.dc()), RGB(1, 2, 3));
            EXPECT_EQ(GdiLiveObjects(), live);
        }
    }
}

TEST_F(DrawText3DTest, ColoursAreResolvedForEachPass) {
    const int index = COLOR_BTNTEXT;
    SetSysColors(1, &index, &MAIN);
    RECT r{4, 4, 56, 26};
    surface.Clear(CANVAS);
    SetBkMode(surface.dc(), TRANSPARENT);
    // 0x80000012 is the high bit plus index 18, which is COLOR_BTNTEXT, so the text must appear in
    // the colour set above.
    DrawText3D(surface.dc(), "Hi", -1, &r, FORMAT, 1, 0x80000012, LIGHT, SHADOW);
    // System colours are shared state, so they are reset before the check can fail.
    ResetSysColors();
    EXPECT_FALSE(PixelsOf(surface, MAIN).empty());
}

}  // namespace
