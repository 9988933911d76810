// How the control lays out its text, worked out as a program hosting it
// would: from its window, its frame properties and the font it was given.
#pragma once
#include <cstdint>

#include "kv16/types.h"

struct ControlFrame {
    int bevelSize = 0;
    int borderStyle = 0;
};

// The text rectangle inside the frame, and the rows and columns of the font.
struct TextArea {
    RECT text{};
    int lineHeight = 0;   // 0 before the control has a font
    int columnWidth = 0;  // the font's average character width
};
TextArea TextAreaOf(HWND control, const ControlFrame& frame);

// Whole rows of the text area; 0 before the control has a font.
int32_t VisibleRows(HWND control, const ControlFrame& frame);
