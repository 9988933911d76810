// Pixels of the GDI: 32-bit surfaces, colour conversions, raster
// operations and the screen surface.
#pragma once
#include <cstdint>
#include <vector>

#include "kv16/gdi.h"
#include "region.h"

namespace kv16::gdi {

constexpr uint32_t kWhitePixel = 0xFFFFFF;
constexpr uint32_t kPixelMask = 0xFFFFFF;

// 0x00RRGGBB pixels; monochrome surfaces hold only black and white.
struct Surface {
    int width = 0, height = 0;
    bool mono = false;
    std::vector<uint32_t> pixels;

    Surface() = default;
    Surface(int w, int h, bool isMono, uint32_t fill)
        : width(w), height(h), mono(isMono), pixels(size_t(w) * size_t(h), fill) {}
    uint32_t* Row(int y) { return pixels.data() + size_t(y) * size_t(width); }
    const uint32_t* Row(int y) const { return pixels.data() + size_t(y) * size_t(width); }
    IRect Bounds() const { return {0, 0, width, height}; }
};

uint32_t PixelOf(COLORREF c);   // 0x00BBGGRR -> 0x00RRGGBB
COLORREF ColorOf(uint32_t px);  // and back
uint32_t NearestMono(uint32_t px);
inline uint32_t FitPixel(const Surface& s, uint32_t px) { return s.mono ? NearestMono(px) : px; }
uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dst);
// Ternary raster operation: `table` is the rop's truth table byte.
uint32_t ApplyRop3(BYTE table, uint32_t pat, uint32_t src, uint32_t dst);

Surface& ScreenSurface();
// `r` of the screen is drawn on: the front end looks at it in its next
// frame (TakeScreenDamage).
void MarkScreenDrawn(const IRect& r);

}  // namespace kv16::gdi
