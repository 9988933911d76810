// Fallback glyphs: characters the selected face lacks come from an
// installed face that has them (the tests' fonts hold a CJK face), and in a
// fixed-pitch face they keep the columns: one cell each, two for a wide one.
#include <algorithm>
#include <string>
#include <vector>

#include "gdi_fixture.h"

namespace {

constexpr UINT kLine = DT_SINGLELINE | DT_NOPREFIX;
const std::string kMiddle = "\xE4\xB8\xAD";    // U+4E2D, CJK: only the CJK face has it
const std::string kUmbrella = "\xE2\x98\x94";  // U+2614, an emoji DejaVu Sans Mono has: wide
const std::string kDz = "\xC7\x84";            // U+01C4, narrow: DejaVu Sans has it, Mono not

class FallbackGlyphs : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        ASSERT_TRUE(SetActiveCodePage(CP_UTF8));
    }
    void TearDown() override {
        SetFallbackGlyphs(FALSE16);
        SetActiveCodePage(kCodePageAnsi);
        GdiTest::TearDown();
    }
    static int Extent(const TextCanvas& c, const std::string& s) {
        return LOWORD(GetTextExtent(c.dc(), s.data(), int16_t(s.size())));
    }
};

std::vector<COLORREF> Drawn(const char* face, const std::string& s) {
    TextCanvas c(60, 24, face, -16);
    TextOut(c.dc(), 0, 0, s.data(), int16_t(s.size()));
    return c.Colours();
}

TEST_F(FallbackGlyphs, IsOffUntilSetAndEachSetterReturnsTheOldSetting) {
    EXPECT_FALSE(GetFallbackGlyphs());
    EXPECT_FALSE(SetFallbackGlyphs(TRUE16));
    EXPECT_TRUE(GetFallbackGlyphs());
    EXPECT_TRUE(SetFallbackGlyphs(FALSE16));
}

// Off, the face's own box is drawn; on, the CJK face's glyph, another picture.
TEST_F(FallbackGlyphs, AMissingGlyphComesFromAFaceThatHasIt) {
    const std::vector<COLORREF> box = Drawn("DejaVu Sans", kMiddle);
    SetFallbackGlyphs(TRUE16);
    const std::vector<COLORREF> glyph = Drawn("DejaVu Sans", kMiddle);
    EXPECT_NE(glyph, box);
    EXPECT_GT(std::count(glyph.begin(), glyph.end(), kBlack), 20) << "ink";
    SetFallbackGlyphs(FALSE16);
    EXPECT_EQ(Drawn("DejaVu Sans", kMiddle), box) << "the face's own glyphs are cached apart";
}

// Measuring piece by piece, DT_CALCRECT and the drawn ink agree on the cells.
TEST_F(FallbackGlyphs, InAFixedPitchFaceWideCharactersTakeTwoCellsAndOthersOne) {
    SetFallbackGlyphs(TRUE16);
    TextCanvas c(200, 24, "Courier New", -16);
    const int cell = c.Metrics().tmAveCharWidth;
    struct Case {
        std::string text;
        int cells;
    } cases[] = {{kMiddle, 2}, {kUmbrella, 2}, {kDz, 1}, {"a", 1}, {"a" + kMiddle + "b" + kDz + "c", 6}};
    for (const Case& k : cases) {
        EXPECT_EQ(Extent(c, k.text), k.cells * cell) << k.text;
        RECT r{0, 0, 200, 24};
        DrawText(c.dc(), k.text.data(), int16_t(k.text.size()), &r, kLine | DT_CALCRECT);
        EXPECT_EQ(r.right, k.cells * cell) << k.text;
    }
    // The 'b' after the CJK character starts in the fourth cell.
    c.Fill({0, 0, 200, 24}, kWhite);
    const std::string mixed = "a" + kMiddle + "b";
    TextOut(c.dc(), 0, 0, mixed.data(), int16_t(mixed.size()));
    const auto [first, last] = c.InkColumns(kBlack);
    EXPECT_GE(first, 0);
    EXPECT_GT(last, 3 * cell) << "the b";
    EXPECT_LT(last, 4 * cell);
    TextCanvas b(200, 24, "Courier New", -16);
    TextOut(b.dc(), 0, 0, "b", 1);
    EXPECT_EQ(b.InkColumns(kBlack).second + 3 * cell, last);
}

// A proportional face takes the advance the other face gives its glyph;
// what the face has keeps its width.
TEST_F(FallbackGlyphs, AProportionalFaceTakesTheStandInsOwnAdvance) {
    TextCanvas c(10, 10, "DejaVu Sans", -16);
    const int box = Extent(c, kMiddle), word = Extent(c, "Wide");
    SetFallbackGlyphs(TRUE16);
    EXPECT_NE(Extent(c, kMiddle), box);
    EXPECT_NEAR(Extent(c, kMiddle), 16, 1) << "a CJK glyph is about an em wide";
    EXPECT_EQ(Extent(c, "Wide"), word);
}

// Fonts from a folder for tests take nothing from the installed ones.
TEST_F(FallbackGlyphs, AFontFolderForTestsHasNoStandIns) {
    SetFontDirectoryForTests("/usr/share/fonts/truetype/dejavu/.");
    const std::vector<COLORREF> box = Drawn("DejaVu Sans", kMiddle);
    SetFallbackGlyphs(TRUE16);
    EXPECT_EQ(Drawn("DejaVu Sans", kMiddle), box);
}

// Smooth and fallback glyphs together: the stand-in drawn in grey levels,
// with the cells of the crisp one.
TEST_F(FallbackGlyphs, SmoothStandInsKeepTheirCells) {
    SetFallbackGlyphs(TRUE16);
    TextCanvas c(10, 10, "Courier New", -16);
    const int crisp = Extent(c, kMiddle);
    SetSmoothText(TRUE16);
    EXPECT_EQ(Extent(c, kMiddle), crisp);
    SetSmoothText(FALSE16);
}

}  // namespace
