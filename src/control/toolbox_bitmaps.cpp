/*
 * Draws the toolbox pictures in code and registers them as bitmap resources of the module. Each
 * entry of the shape table takes the same path: DrawPage paints palette indices on a Canvas, ToDib
 * packs them with a header and palette into one block of memory, and RegisterToolboxBitmaps
 * registers that block under the entry's id. The ids must match those in the header, in the same
 * order, or the build stops.
 */
#include "control/toolbox_bitmaps.h"

#include <array>
#include <cstring>
#include <vector>

#include "kv16/resources.h"

namespace {

#pragma pack(push, 1)
struct BitmapInfoHeader {
    DWORD size;
    LONG width;
    LONG height;  // positive: rows stored bottom-up
    WORD planes;
    WORD bitCount;
    DWORD compression;
    DWORD sizeImage;
    LONG xPelsPerMeter;
    LONG yPelsPerMeter;
    DWORD clrUsed;
    DWORD clrImportant;
};
#pragma pack(pop)
// ToDib copies the struct byte for byte, so padding or a reordered field would spoil the bitmap.
// For example, bitCount must follow 4 + 4 + 4 + 2 = 14 bytes.
static_assert(sizeof(BitmapInfoHeader) == 40 && offsetof(BitmapInfoHeader, width) == 4 &&
              offsetof(BitmapInfoHeader, bitCount) == 14 && offsetof(BitmapInfoHeader, sizeImage) == 20 &&
              offsetof(BitmapInfoHeader, clrUsed) == 32);

// The classic 16-colour palette, as blue, green, red, reserved.
constexpr BYTE kPalette[16][4] = {
    {0, 0, 0, 0},       {0, 0, 0x80, 0},    {0, 0x80, 0, 0},    {0, 0x80, 0x80, 0},
    {0x80, 0, 0, 0},    {0x80, 0, 0x80, 0}, {0x80, 0x80, 0, 0}, {0xC0, 0xC0, 0xC0, 0},
    {0x80, 0x80, 0x80, 0}, {0, 0, 0xFF, 0}, {0, 0xFF, 0, 0},    {0, 0xFF, 0xFF, 0},
    {0xFF, 0, 0, 0},    {0xFF, 0, 0xFF, 0}, {0xFF, 0xFF, 0, 0}, {0xFF, 0xFF, 0xFF, 0},
};
// Positions in kPalette, all below 16 so that each fits in half a byte.
constexpr BYTE BLACK = 0, DARK_BLUE = 4, LIGHT_GREY = 7, DARK_GREY = 8, WHITE = 15;

// Pixels as palette indices, top row first.
struct Canvas {
    int width, height;
    std::vector<BYTE> pixels;
    Canvas(int w, int h, BYTE fill) : width(w), height(h), pixels(size_t(w * h), fill) {}
    // Pixels outside the canvas are dropped, so shapes may overrun its edges.
    void Set(int x, int y, BYTE c) {
        if (x >= 0 && x < width && y >= 0 && y < height) pixels[size_t(y * width + x)] = c;
    }
    // Right and bottom are exclusive: a fill from 0, 0 to width, 1 paints just the top row.
    void Fill(int left, int top, int right, int bottom, BYTE c) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) Set(x, y, c);
    }
    void Frame(int left, int top, int right, int bottom, BYTE c) {
        Fill(left, top, right, top + 1, c);
        Fill(left, bottom - 1, right, bottom, c);
        Fill(left, top, left + 1, bottom, c);
        Fill(right - 1, top, right, bottom, c);
    }
};

// A page with a folded corner and lines of text; `pressed` draws the
// button sunken and the page one pixel down and right.
Canvas DrawPage(int width, int height, bool pressed) {
    Canvas c(width, height, LIGHT_GREY);
    const BYTE topLeft = pressed ? DARK_GREY : WHITE, bottomRight = pressed ? WHITE : DARK_GREY;
    c.Fill(0, 0, width, 1, topLeft);
    c.Fill(0, 0, 1, height, topLeft);
    // Drawn after the top and left edges, so these two own the shared corners.
    c.Fill(0, height - 1, width, height, bottomRight);
    c.Fill(width - 1, 0, width, height, bottomRight);
    const int shift = pressed ? 1 : 0;
    // For an unpressed 28 by 28 button the page spans 6 to 22 across and 3 to 25 down, the far
    // edges exclusive.
    const int left = 6 + shift, top = 3 + shift, right = width - 6 + shift, bottom = height - 3 + shift;
    c.Fill(left, top, right, bottom, WHITE);
    c.Frame(left, top, right, bottom, BLACK);
    for (int i = 0; i < 4; ++i) c.Set(right - 2 - i, top + 1 + i, BLACK);  // folded corner
    c.Fill(right - 5, top + 1, right - 1, top + 5, LIGHT_GREY);
    // The grey square covers the diagonal, so it is set again on top.
    for (int i = 0; i < 4; ++i) c.Set(right - 5 + i, top + 4 - i, BLACK);
    for (int y = top + 4; y + 2 < bottom; y += 3) c.Fill(left + 2, y, right - 3, y + 1, DARK_BLUE);
    return c;
}

std::vector<BYTE> ToDib(const Canvas& c) {
    // Rows are padded to whole 4-byte units: 28 pixels need 112 bits, or 14 bytes, and take 16.
    const int stride = ((c.width * 4 + 31) / 32) * 4;
    BitmapInfoHeader header{};
    header.size = sizeof header;
    header.width = c.width;
    header.height = c.height;
    header.planes = 1;
    header.bitCount = 4;
    header.sizeImage = DWORD(stride * c.height);
    header.clrUsed = 16;
    // Must start as zeros, because the pixels are ORed in below.
    std::vector<BYTE> dib(sizeof header + sizeof kPalette + header.sizeImage, 0);
    std::memcpy(dib.data(), &header, sizeof header);
    std::memcpy(dib.data() + sizeof header, kPalette, sizeof kPalette);
    BYTE* bits = dib.data() + sizeof header + sizeof kPalette;
    for (int y = 0; y < c.height; ++y) {
        // Rows are stored bottom-up, so the top row of the canvas lands last.
        BYTE* row = bits + size_t((c.height - 1 - y) * stride);
        for (int x = 0; x < c.width; ++x) {
            const BYTE index = c.pixels[size_t(y * c.width + x)];
            // Two pixels share a byte, the left one in the high half: pixel 5 goes to the low half
            // of byte 2.
            row[x / 2] |= (x % 2 == 0) ? BYTE(index << 4) : index;
        }
    }
    return dib;
}

struct BitmapShape {
    WORD id;
    int width, height;
    bool pressed;
};
constexpr std::array<BitmapShape, 4> kShapes = {{
    {8010, 28, 28, false}, {8011, 28, 28, true}, {8013, 28, 22, false}, {8016, 28, 22, true}}};
static_assert(kShapes[0].id == kToolboxBitmapIds[0] && kShapes[1].id == kToolboxBitmapIds[1] &&
              kShapes[2].id == kToolboxBitmapIds[2] && kShapes[3].id == kToolboxBitmapIds[3]);

}  // namespace

bool RegisterToolboxBitmaps(HINSTANCE instance) {
    bool all = true;
    for (const BitmapShape& shape : kShapes) {
        const std::vector<BYTE> dib = ToDib(DrawPage(shape.width, shape.height, shape.pressed));
        // The call stands before the && so that one failure does not keep the remaining bitmaps
        // from being registered.
        all = RegisterResource(instance, RT_BITMAP, shape.id, dib.data(), DWORD(dib.size())) && all;
    }
    return all;
}
