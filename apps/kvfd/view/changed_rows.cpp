#include "changed_rows.h"

#include <algorithm>
#include <cstring>

namespace {

void JoinRow(std::vector<RowBand>& bands, int y, int joinGap) {
    if (!bands.empty() && y - bands.back().bottom < joinGap)
        bands.back().bottom = y + 1;
    else
        bands.push_back({y, y + 1});
}

}  // namespace

std::vector<RowBand> CopyChangedRows(const ScreenView& screen, const ShownFrame& shown,
                                     const std::vector<ScreenRows>& drawn, int joinGap) {
    const int width = std::min(screen.width, shown.width), height = std::min(screen.height, shown.height);
    const size_t rowBytes = size_t(std::max(width, 0)) * sizeof(uint32_t);
    std::vector<RowBand> bands;
    for (const ScreenRows& span : drawn)
        for (int y = std::max(span.top, 0); y < std::min(span.bottom, height); ++y) {
            const uint32_t* now = screen.pixels + size_t(y) * size_t(screen.width);
            uint32_t* before = shown.pixels + size_t(y) * shown.pitch;
            if (std::memcmp(now, before, rowBytes) == 0) continue;
            std::memcpy(before, now, rowBytes);
            JoinRow(bands, y, joinGap);
        }
    return bands;
}
