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
// Where the control's rows are in its client area.
struct RowLayout {
    int top = 0;          // of the first row
    int height = 0;       // of each row; 0 before the control has a font
    int32_t rows = 0;     // whole rows
    int digitWidth = 0;   // of "0" in the control's font
    int columnWidth = 0;  // the font's average character width
    RECT text{};          // the text rectangle inside the frame
};
RowLayout RowsOf(HWND control, const ControlFrame& frame);

// Whole rows of the text area; 0 before the control has a font.
int32_t VisibleRows(HWND control, const ControlFrame& frame);
