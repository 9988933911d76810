// The font cache stays bounded however many sizes a process asks for, and a
// size realised again after the cache started afresh draws as before.
#include "gdi_fixture.h"
#include "kv16/testing.h"

namespace {

using FontCache = GdiTest;

std::vector<COLORREF> DrawnAt(int16_t height) {
    TextCanvas c(160, 40, "Courier New", height);
    RECT r{0, 0, 160, 40};
    DrawText(c.dc(), "Cache 123 xyz", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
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

}  // namespace
