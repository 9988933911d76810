// Text drawn up to three times with small offsets so that it looks raised
// or engraved.
#pragma once
#include "drawkit/color.h"

enum TextStyle3D : int16_t {
    TEXT3D_NONE = 0,
    TEXT3D_RAISED = 1,
    TEXT3D_RAISED_SHADED = 2,
    TEXT3D_LOWERED = 3,
    TEXT3D_LOWERED_SHADED = 4,
};

// `rect` is moved during the passes and holds its entry value on return; the
// DC's text colour and background mode are restored. Styles outside 1..4
// draw plain text.
void DrawText3D(HDC hdc, const char* text, int16_t length, RECT* rect, UINT format, int16_t style,
                HostColor mainColor, HostColor lightColor, HostColor shadowColor);
