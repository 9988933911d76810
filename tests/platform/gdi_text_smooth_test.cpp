// Smooth text: grey levels blended over what lies beneath, advance widths
// as the crisp glyphs have them, and the crisp glyphs kept apart.
#include <set>
#include <string>
#include <vector>

#include "gdi_fixture.h"

namespace {

constexpr UINT kLine = DT_SINGLELINE | DT_NOPREFIX;
const char* const kSample = "Smooth glyphs: AVW @ 0123 fifi";

class SmoothText : public GdiTest {
protected:
    void TearDown() override {
        SetSmoothText(FALSE16);
        GdiTest::TearDown();
    }
};

std::set<COLORREF> ColoursOf(const Canvas& c) {
    const std::vector<COLORREF> all = c.Colours();
    return {all.begin(), all.end()};
}

// The pixels of the text's own cells.
std::vector<COLORREF> Drawn(const char* face, int bkMode, COLORREF fill) {
    TextCanvas c(260, 20, face, -13, fill);
    SetBkMode(c.dc(), bkMode);
    SetBkColor(c.dc(), kWhite);
    SetTextColor(c.dc(), kBlue);
    TextOut(c.dc(), 0, 0, kSample, -1);
    const DWORD extent = GetTextExtent(c.dc(), kSample, -1);
    std::vector<COLORREF> cells;
    for (int y = 0; y < HIWORD(extent); ++y)
        for (int x = 0; x < LOWORD(extent); ++x) cells.push_back(c.At(x, y));
    return cells;
}

TEST_F(SmoothText, IsOffUntilSetAndEachSetterReturnsTheOldSetting) {
    EXPECT_FALSE(GetSmoothText());
    EXPECT_FALSE(SetSmoothText(TRUE16));
    EXPECT_TRUE(GetSmoothText());
    EXPECT_TRUE(SetSmoothText(FALSE16));
    EXPECT_FALSE(GetSmoothText());
}

// Opaque text blends with the background colour, transparent text with the
// pixels beneath; every colour lies between the ink and what was there.
TEST_F(SmoothText, GreyLevelsBlendTheInkWithWhatLiesBeneath) {
    struct Case {
        int bkMode;
        COLORREF fill, beneath;
    } cases[] = {{OPAQUE, kRed, kWhite}, {TRANSPARENT, kRed, kRed}};
    for (const Case& c : cases) {
        const std::vector<COLORREF> crisp = Drawn("DejaVu Sans", c.bkMode, c.fill);
        EXPECT_EQ(std::set<COLORREF>(crisp.begin(), crisp.end()), (std::set<COLORREF>{kBlue, c.beneath}));
        SetSmoothText(TRUE16);
        const std::vector<COLORREF> smooth = Drawn("DejaVu Sans", c.bkMode, c.fill);
        SetSmoothText(FALSE16);
        int between = 0;
        for (COLORREF px : smooth) {
            if (px == kBlue || px == c.beneath) continue;
            ++between;
            // Blue ink over white keeps blue full and red equal to green;
            // over red, green stays off and red and blue add up.
            if (c.beneath == kWhite) {
                EXPECT_EQ(GetBValue(px), 255) << std::hex << px;
                EXPECT_EQ(GetRValue(px), GetGValue(px)) << std::hex << px;
            } else {
                EXPECT_EQ(GetGValue(px), 0) << std::hex << px;
                EXPECT_NEAR(GetRValue(px) + GetBValue(px), 255, 1) << std::hex << px;
            }
        }
        EXPECT_GT(between, 50) << "mode " << c.bkMode;
    }
}

TEST_F(SmoothText, AdvanceWidthsAreThoseOfTheCrispGlyphs) {
    const char* faces[] = {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "MS Sans Serif"};
    for (const char* face : faces)
        for (int16_t height : {-9, -13, -17, -24}) {
            TextCanvas c(10, 10, face, height);
            const DWORD crisp = GetTextExtent(c.dc(), kSample, -1);
            const RECT crispRect = c.Measure(kSample, {0, 0, 10, 10}, kLine);
            SetSmoothText(TRUE16);
            EXPECT_EQ(GetTextExtent(c.dc(), kSample, -1), crisp) << face << " " << height;
            const RECT smoothRect = c.Measure(kSample, {0, 0, 10, 10}, kLine);
            EXPECT_EQ(smoothRect.right, crispRect.right) << face << " " << height;
            SetSmoothText(FALSE16);
        }
}

// The smooth glyphs are cached apart: crisp text after smooth text is the
// crisp text of before, pixel for pixel.
TEST_F(SmoothText, CrispTextIsTheSameAfterSmoothTextWasDrawn) {
    const std::vector<COLORREF> before = Drawn("DejaVu Sans Mono", OPAQUE, kWhite);
    SetSmoothText(TRUE16);
    EXPECT_NE(Drawn("DejaVu Sans Mono", OPAQUE, kWhite), before);
    SetSmoothText(FALSE16);
    EXPECT_EQ(Drawn("DejaVu Sans Mono", OPAQUE, kWhite), before);
}

// Transparent text in `ink` over rows of `paper` with every `stripeEvery`
// row `stripe` (0: no stripes), as the canvas's pixels.
std::vector<COLORREF> OverStripes(COLORREF ink, COLORREF paper, COLORREF stripe, int stripeEvery) {
    TextCanvas c(260, 20, "DejaVu Sans", -13, paper);
    for (int16_t y = 0; stripeEvery > 0 && y < c.height(); y = int16_t(y + stripeEvery))
        c.Fill({0, y, c.width(), int16_t(y + 1)}, stripe);
    SetBkMode(c.dc(), TRANSPARENT);
    SetTextColor(c.dc(), ink);
    TextOut(c.dc(), 0, 0, kSample, -1);
    return c.Colours();
}

// Over a plain colour a glyph's pixels come ready blended, over anything
// else each is blended as it lies: text over stripes (never plain) is, row
// for row, the text over each stripe's colour alone. More colour pairs than
// a glyph keeps, and the first again after them.
TEST_F(SmoothText, TextOverAPlainColourIsTheTextBlendedOverEachPixel) {
    SetSmoothText(TRUE16);
    struct Case {
        COLORREF ink, paper, stripe;
    } cases[] = {{kBlue, kWhite, kRed},           {kBlack, RGB(200, 220, 240), kWhite},
                 {kWhite, kBlack, RGB(90, 0, 40)}, {RGB(10, 200, 30), kBlue, kBlack},
                 {kRed, RGB(128, 128, 128), kGreen}, {RGB(250, 250, 0), RGB(0, 0, 90), kWhite},
                 {kBlue, kWhite, kRed}};
    const int width = 260;
    for (const Case& c : cases) {
        const std::vector<COLORREF> onPaper = OverStripes(c.ink, c.paper, c.paper, 0);
        const std::vector<COLORREF> onStripe = OverStripes(c.ink, c.stripe, c.stripe, 0);
        const std::vector<COLORREF> striped = OverStripes(c.ink, c.paper, c.stripe, 2);
        ASSERT_EQ(striped.size(), onPaper.size());
        for (size_t i = 0; i < striped.size(); ++i) {
            const bool stripeRow = (i / width) % 2 == 0;
            ASSERT_EQ(striped[i], stripeRow ? onStripe[i] : onPaper[i])
                << std::hex << "ink " << c.ink << " pixel " << std::dec << i % width << "," << i / width;
        }
        EXPECT_NE(onPaper, OverStripes(c.paper, c.paper, c.paper, 0)) << "the text drew nothing";
    }
}

// A monochrome bitmap has no grey: a pixel mostly covered is ink.
TEST_F(SmoothText, AMonochromeBitmapTakesOnlyInkOrPaper) {
    SetSmoothText(TRUE16);
    Canvas c(200, 20, true);
    const HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    const HGDIOBJ old = SelectObject(c.dc(), font);
    TextOut(c.dc(), 0, 0, kSample, -1);
    SelectObject(c.dc(), old);
    DeleteObject(font);
    EXPECT_EQ(ColoursOf(c), (std::set<COLORREF>{kBlack, kWhite}));
}

// The built-in font has no grey levels to give.
TEST_F(SmoothText, TheBuiltInFontDrawsAsItDoesCrisp) {
    SetFontDirectoryForTests("/nonexistent-font-directory");
    const std::vector<COLORREF> crisp = Drawn("DejaVu Sans", OPAQUE, kWhite);
    SetSmoothText(TRUE16);
    EXPECT_EQ(Drawn("DejaVu Sans", OPAQUE, kWhite), crisp);
}

}  // namespace
