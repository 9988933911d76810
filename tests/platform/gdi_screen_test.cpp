/*
 * Draws through a DC from DisplayDC, then checks what reached the screen, either pixel by pixel
 * with ScreenPixel or by writing an area to a PNG and decoding it with libpng. Tests whose result
 * depends on the screen's size call EnsureScreen before drawing. A display DC goes back through
 * DeleteDisplayDC before its test ends.
 */
#include <png.h>

#include <cstdio>
#include <filesystem>

#include "gdi_fixture.h"
#include "kv16/frontend.h"
#include "test_temp_path.h"

namespace {

using Screen = GdiTest;

// Three bytes per pixel, rows packed top down without padding: in an image 25 wide, At(5, 5)
// starts at byte (5 * 25 + 5) * 3 = 390.
struct PngImage {
    int width = 0, height = 0;
    std::vector<png_byte> rgb;
    COLORREF At(int x, int y) const {
        const png_byte* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        return RGB(p[0], p[1], p[2]);
    }
};

// The format must be set before PNG_IMAGE_SIZE and the finishing call, as both work from it. Row
// stride 0 means tightly packed rows, which At relies on.
bool ReadPng(const std::string& path, PngImage& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

std::string TempPath(const char* name) { return TestTempPath(name); }

TEST_F(Screen, PngOfAScreenAreaReadsBack) {
    kv16::EnsureScreen(200, 100);
    HDC dc = DisplayDC(0, 0, {0, 0, 200, 100});
    RECT r{10, 10, 20, 15};
    HBRUSH b = CreateSolidBrush(RGB(12, 34, 56));
    FillRect(dc, &r, b);
    DeleteObject(b);
    kv16::DeleteDisplayDC(dc);
    std::string path = TempPath("area.png"), error;
    // Right and bottom are exclusive, so the image is 25 by 15 and its (x, y) is screen (x + 5, y
    // + 5). The filled block, columns 10 to 19 and rows 10 to 14, lands on columns 5 to 14 and
    // rows 5 to 9.
    ASSERT_TRUE(WriteScreenPng(path, RECT{5, 5, 30, 20}, &error)) << error;
    PngImage png;
    ASSERT_TRUE(ReadPng(path, png));
    EXPECT_EQ(png.width, 25);
    EXPECT_EQ(png.height, 15);
    EXPECT_EQ(png.At(5, 5), RGB(12, 34, 56));  // screen (10, 10)
    EXPECT_EQ(png.At(4, 5), kBlack);
    EXPECT_EQ(png.At(14, 9), RGB(12, 34, 56));
    EXPECT_EQ(png.At(15, 9), kBlack);
    std::filesystem::remove(path);
}

TEST_F(Screen, PngFailuresSayWhy) {
    std::string error;
    EXPECT_FALSE(WriteScreenPng("/nonexistent-dir/x.png", RECT{0, 0, 4, 4}, &error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
    // Left equals right, so the area has no pixels and must be refused.
    EXPECT_FALSE(WriteScreenPng(TempPath("empty.png"), RECT{4, 4, 4, 8}, &error));
}

TEST_F(Screen, EnsureScreenSetsTheSize) {
    kv16::EnsureScreen(320, 240);
    ScreenView v = GetScreen();
    EXPECT_EQ(v.width, 320);
    EXPECT_EQ(v.height, 240);
    EXPECT_EQ(ScreenPixel(320, 0), CLR_INVALID);
}

TEST_F(Screen, ChangedHookFiresForDisplayDrawingOnly) {
    int calls = 0;
    SetFrontendHooks({.screenChanged = [&] { ++calls; }});
    Canvas c(4, 4);
    c.Fill({0, 0, 2, 2}, kRed);
    EXPECT_EQ(calls, 0);
    HDC dc = DisplayDC(0, 0, {0, 0, 10, 10});
    SetPixel(dc, 1, 1, kRed);
    EXPECT_EQ(calls, 1);
    kv16::DeleteDisplayDC(dc);
    // The hook refers to the local counter, so it is cleared before that goes out of scope.
    SetFrontendHooks({});
}

TEST_F(Screen, MoveScreenPixelsCopiesInsideTheClipOnly) {
    kv16::EnsureScreen(20, 10);
    HDC dc = DisplayDC(0, 0, {0, 0, 20, 10});
    for (int x = 0; x < 6; ++x) SetPixel(dc, int16_t(x), 0, RGB(BYTE(10 * (x + 1)), 0, 0));
    // Columns 0 to 5 hold red 10 to 60 and would land on 2 to 7, but the clip ends before 7.
    // Column 6 takes the 50 that column 4 held before the move overwrote it.
    kv16::MoveScreenPixels(RECT{0, 0, 6, 1}, 2, 0, kv16::Region(kv16::IRect{0, 0, 7, 10}));
    EXPECT_EQ(ScreenPixel(0, 0), RGB(10, 0, 0));  // the uncovered strip keeps its pixels
    EXPECT_EQ(ScreenPixel(2, 0), RGB(10, 0, 0));
    EXPECT_EQ(ScreenPixel(6, 0), RGB(50, 0, 0));
    EXPECT_EQ(ScreenPixel(7, 0), kBlack);  // outside the clip
    kv16::DeleteDisplayDC(dc);
}

// Moves up, down and sideways, overlapping their source, with a clip of one
// rectangle (moved in place) and of two (through a copy): every pixel whose
// destination lies in the clip takes its source's value, every other keeps its own.
TEST_F(Screen, MoveScreenPixelsOverlappingItsSourceInEveryDirection) {
    constexpr int kW = 30, kH = 20;
    struct Case {
        int16_t dx, dy;
        bool twoPieces;
    };
    for (const Case c : {Case{0, -3, false}, Case{0, 3, false}, Case{2, 0, false}, Case{-2, 0, false},
                         Case{3, -2, false}, Case{-1, 4, false}, Case{0, -3, true}, Case{0, 5, true},
                         Case{-4, 1, true}}) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << (c.twoPieces ? " two pieces" : ""));
        kv16::EnsureScreen(kW, kH);
        HDC dc = DisplayDC(0, 0, {0, 0, kW, kH});
        // The largest values, 29 * 8 = 232 and 19 * 12 = 228, fit a byte, so no two pixels share a
        // colour and a wrong source shows.
        const auto original = [](int x, int y) { return RGB(BYTE(x * 8), BYTE(y * 12), 77); };
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) SetPixel(dc, int16_t(x), int16_t(y), original(x, y));
        const RECT source{4, 3, 24, 17};
        kv16::Region clip(c.twoPieces ? kv16::IRect{0, 0, 12, kH} : kv16::IRect{2, 2, 26, 18});
        if (c.twoPieces) clip.Add(kv16::IRect{12, 6, kW, 11});
        kv16::MoveScreenPixels(source, c.dx, c.dy, clip);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Works back from the destination: with dx 2, column 6 comes from column 4, while
                // column 5 would need column 3, outside the source, and keeps its own.
                const int sx = x - c.dx, sy = y - c.dy;
                const bool fromSource = sx >= source.left && sx < source.right && sy >= source.top && sy < source.bottom;
                const COLORREF want = fromSource && clip.Contains(x, y) ? original(sx, sy) : original(x, y);
                ASSERT_EQ(ScreenPixel(x, y), want) << x << "," << y;
            }
        kv16::DeleteDisplayDC(dc);
    }
}

}  // namespace
