// Snapshots of the screen as 8-bit RGB PNG files (libpng).
#include <png.h>

#include <cstdio>
#include <vector>

#include "gdi_surface.h"
#include "window_dc.h"
#include "kv16/screen.h"
#include "kv16/user.h"

using namespace kv16;
using namespace kv16::gdi;

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Pixel (x, y) of the image is screen pixel (origin + x, origin + y); pixels
// off the screen are black.
bool WritePng(const std::string& path, int originX, int originY, int width, int height, std::string* error) {
    if (width <= 0 || height <= 0) {
        SetError(error, "empty area");
        return false;
    }
    const Surface& screen = ScreenSurface();
    // The zero fill is what makes off-screen pixels black, since the loop skips them. Each factor
    // is widened to size_t so that a large area does not overflow int.
    std::vector<png_byte> rows(size_t(width) * size_t(height) * 3, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int sx = originX + x, sy = originY + y;
            if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) continue;
            uint32_t px = screen.Row(sy)[sx];
            png_byte* out = &rows[(size_t(y) * size_t(width) + size_t(x)) * 3];
            // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0x00FF8000 is
            // written as FF, 80, 00.
            out[0] = png_byte(px >> 16);
            out[1] = png_byte(px >> 8);
            out[2] = png_byte(px);
        }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        SetError(error, "cannot create " + path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports a failure in the calls below by jumping back to this setjmp, which then
    // returns nonzero and enters the cleanup. The null tests must come first because png_jmpbuf
    // needs a valid png. The pixel buffer is built before this point, so the jump skips no
    // construction.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        SetError(error, "cannot write " + path);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, &rows[size_t(y) * size_t(width) * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at the close, so a full disk can first show up here.
    if (std::fclose(file) != 0) {
        SetError(error, "cannot write " + path);
        return false;
    }
    return true;
}

}  // namespace

bool WriteScreenPng(const std::string& path, const RECT& screenArea, std::string* error) {
    // Right and bottom are exclusive: {10, 20, 110, 70} gives a 100 by 50 image. An inverted
    // rectangle gives a negative size, which WritePng refuses.
    return WritePng(path, screenArea.left, screenArea.top, screenArea.right - screenArea.left,
                    screenArea.bottom - screenArea.top, error);
}

// The pixels come from the screen surface, so whatever else is painted over that area appears in
// the image.
bool WriteClientPng(HWND hwnd, const std::string& path, std::string* error) {
    WindowGeometry g = QueryWindowGeometry(hwnd, true);
    if (!g.valid) {
        SetError(error, "no such window");
        return false;
    }
    RECT client{};
    GetClientRect(hwnd, &client);
    return WritePng(path, g.originX, g.originY, client.right - client.left, client.bottom - client.top, error);
}
