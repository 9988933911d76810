// The rows of the screen that changed since the frame last shown, found by
// comparing only the rows the platform drew on since then.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kv16/screen.h"

// The last frame shown: `height` rows of `width` pixels, `pitch` pixels apart.
struct ShownFrame {
    uint32_t* pixels = nullptr;
    size_t pitch = 0;
    int width = 0, height = 0;
};

// Rows [top, bottom) that go to the display together.
struct RowBand {
    int top = 0, bottom = 0;
};

// Each row of `drawn` where the screen differs from `shown` is copied into
// it; gives the changed rows as bands, rows fewer than `joinGap` apart in one
// (fewer requests for a few unchanged rows sent again).
std::vector<RowBand> CopyChangedRows(const ScreenView& screen, const ShownFrame& shown,
                                     const std::vector<ScreenRows>& drawn, int joinGap);
