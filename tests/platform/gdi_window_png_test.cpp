// Snapshot of a real window's client area.
#include <png.h>

#include <filesystem>

#include "test_temp_path.h"
#include "gdi_fixture.h"
#include "kv16/testing.h"
#include "kv16/user.h"

namespace {

// Window state is reset on both sides of a test, so the class has to be registered again in each
// SetUp.
class ClientPng : public GdiTest {
protected:
    void SetUp() override {
        ResetUser();
        GdiTest::SetUp();
        // The class is zeroed and gets no background brush, so the test paints the whole client
        // area itself before it looks at pixels.
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "PngTest";
        RegisterClass(&wc);
    }
    void TearDown() override {
        ResetUser();
        GdiTest::TearDown();
    }
};

TEST_F(ClientPng, PngPixelIsClientPixel) {
    HWND hwnd = CreateWindow("PngTest", "Snap", WS_CAPTION | WS_VISIBLE, 30, 40, 120, 90, 0, 0, 0, nullptr);
    ASSERT_TRUE(IsWindow(hwnd));
    RECT client;
    GetClientRect(hwnd, &client);
    HDC dc = GetDC(hwnd);
    HBRUSH white = CreateSolidBrush(kWhite), red = CreateSolidBrush(kRed);
    FillRect(dc, &client, white);
    // Right and bottom edges are exclusive, so this fills the single pixel (3, 2). Unequal
    // coordinates would reveal swapped axes, and a snapshot that included the caption or frame
    // would shift the dot.
    RECT dot{3, 2, 4, 3};
    FillRect(dc, &dot, red);
    ReleaseDC(hwnd, dc);
    DeleteObject(white);
    DeleteObject(red);

    std::string path = TestTempPath("client.png"), error;
    ASSERT_TRUE(WriteClientPng(hwnd, path, &error)) << error;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // The format is chosen after the header is read and before the buffer is sized, because the
    // size macro depends on it: three bytes per pixel, rows without padding.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    EXPECT_EQ(int(image.width), client.right);
    EXPECT_EQ(int(image.height), client.bottom);
    auto at = [&](int x, int y) {
        // For (3, 2) the offset is (2 * width + 3) * 3.
        const png_byte* p = &rgb[(size_t(y) * image.width + size_t(x)) * 3];
        return RGB(p[0], p[1], p[2]);
    };
    EXPECT_EQ(at(3, 2), kRed);
    EXPECT_EQ(at(2, 2), kWhite);
    EXPECT_EQ(at(0, 0), kWhite);
    std::filesystem::remove(path);
    DestroyWindow(hwnd);
}

}  // namespace
