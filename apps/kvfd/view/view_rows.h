// How many whole lines the control shows, worked out as a program hosting it
// would: from its window, its frame properties and the font it was given.
#pragma once
#include <cstdint>

#include "kv16/types.h"

struct ControlFrame {
    int bevelSize = 0;
    int borderStyle = 0;
};

// Whole rows of the text area; 0 before the control has a font.
int32_t VisibleRows(HWND control, const ControlFrame& frame);
