// The font cache stays bounded however many sizes a process asks for, a
// size realised again after the cache started afresh draws as before, and
// sizes of one face drawn in turn draw as each drawn alone.
#include "gdi_fixture.h"
#include "kv16/testing.h"

namespace {

using FontCache = GdiTest;

std::vector<COLORREF> DrawnAt(int16_t height, const char* text = "Cache 123 xyz") {
    TextCanvas c(160, 40, "Courier New", height);
    RECT r{0, 0, 160, 40};
    DrawText(c.dc(), text, -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    return c.Colours();
}

TEST_F(FontCache, ManySizesKeepTheGlyphPixelsBoundedAndDrawTheSameAgain) {
    const std::vector<COLORREF> before = DrawnAt(-13);
    size_t most = 0;
    // Each of these sizes renders a few megabytes of glyphs; kept all, they
    // would come to well over 100 MB.
    for (int16_t height = 100; height <= 300; height += 5) {
        TextCanvas(10, 10, "Courier New", int16_t(-height)).Metrics();
        most = std::max(most, GdiFontCacheGlyphBytes());
    }
    EXPECT_LT(most, size_t(32) << 20);
    EXPECT_GT(most, size_t(1) << 20) << "the sizes were realised and their glyphs counted";
    EXPECT_EQ(DrawnAt(-13), before);
}

// One face serves every size of a font: the glyphs new to a size are
// rendered at that size, whichever size the face rendered last, crisp or
// smooth, and after the faces were closed and opened again.
TEST_F(FontCache, SizesOfOneFaceDrawnInTurnDrawAsEachAlone) {
    constexpr const char* kText = "Turns 456 @W";
    const int16_t sizes[] = {-13, -20, -9};
    for (const BOOL smooth : {FALSE16, TRUE16}) {
        SetSmoothText(smooth);
        std::vector<std::vector<COLORREF>> alone;
        for (const int16_t height : sizes) {
            SetFontDirectoryForTests(nullptr);  // the faces closed: nothing rendered before
            alone.push_back(DrawnAt(height, kText));
        }
        SetFontDirectoryForTests(nullptr);
        for (const int16_t height : sizes) DrawnAt(height, "ab");  // each size realised, the face left at the last
        for (size_t i = 0; i < std::size(sizes); ++i)
            EXPECT_EQ(DrawnAt(sizes[i], kText), alone[i]) << "height " << sizes[i] << (smooth ? " smooth" : " crisp");
    }
    SetSmoothText(FALSE16);
}

}  // namespace
