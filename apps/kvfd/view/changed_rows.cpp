/*
 * Updates a kept copy of the displayed frame and lists the rows to send again. Screen moves are
 * replayed on the copy, then drawn rectangles are compared row by row and copied where they
 * differ. Both steps set marks in one array, a byte for each screen row, which is finally joined
 * into bands.
 */
#include "changed_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

void MarkRows(std::vector<uint8_t>& changed, int top, int bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, int(changed.size()));
    if (top < bottom) std::memset(changed.data() + top, 1, size_t(bottom - top));
}

// The parts of `r` (inside the screen) where `shown` differs are copied to it.
void CopyDiffering(const ScreenView& screen, const FramePixels& shown, const ScreenRect& r,
                   std::vector<uint8_t>& changed) {
    const int left = std::max(r.left, 0), right = std::min(r.right, screen.width);
    if (left >= right) return;
    const size_t bytes = size_t(right - left) * sizeof(uint32_t);
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, screen.height); ++y) {
        const uint32_t* now = screen.pixels + size_t(y) * size_t(screen.width) + left;
        uint32_t* before = shown.pixels + size_t(y) * shown.pitch + left;
        if (std::memcmp(now, before, bytes) == 0) continue;
        std::memcpy(before, now, bytes);
        changed[size_t(y)] = 1;
    }
}

std::vector<RowBand> Bands(const std::vector<uint8_t>& changed, int joinGap) {
    std::vector<RowBand> bands;
    for (int y = 0; y < int(changed.size()); ++y) {
        if (!changed[size_t(y)]) continue;
        // With joinGap 4, changed rows 2 and 5 share the band [2, 6), as 5 - 3 is 2; row 10 starts
        // another, as 10 - 6 is 4.
        if (!bands.empty() && y - bands.back().bottom < joinGap)
            bands.back().bottom = y + 1;
        else
            bands.push_back({y, y + 1});
    }
    return bands;
}

}  // namespace

std::vector<RowBand> BringUpToScreen(const ScreenView& screen, const FramePixels& shown, const ScreenDamage& damage,
                                     int joinGap) {
    std::vector<uint8_t> changed(size_t(std::max(screen.height, 0)), 0);
    for (const ScreenMove& move : damage.moves) {
        // Moves come before the comparison: pixels already copied from the screen would otherwise
        // be shifted out of place.
        ReplayScreenMove(shown, move);
        for (const ScreenRect& r : move.to) MarkRows(changed, r.top, r.bottom);
    }
    for (const ScreenRect& r : damage.drawn) CopyDiffering(screen, shown, r, changed);
    return Bands(changed, joinGap);
}
