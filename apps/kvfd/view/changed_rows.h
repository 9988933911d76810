// The frame last shown brought up to the screen from what the platform says
// changed: the moves replayed on it, then only the drawn rectangles compared.
#pragma once
#include <vector>

#include "kv16/screen.h"

// Rows [top, bottom) that go to the display together.
struct RowBand {
    int top = 0, bottom = 0;
};

// `shown` is at least the screen's size. Gives the rows that changed as
// bands, rows fewer than `joinGap` apart in one (fewer requests for a few
// unchanged rows sent again); moved rows count as changed.
std::vector<RowBand> BringUpToScreen(const ScreenView& screen, const FramePixels& shown, const ScreenDamage& damage,
                                     int joinGap);
