// Frame and bevel painter: background fill or picture, border lines and a
// three-dimensional edge; the rectangle comes back as the area inside.
#pragma once
#include "drawkit/color.h"
#include "kv16/vbapi.h"

enum FrameKind : int16_t {
    FRAME_BEVEL_RAISED = 0,  // 0, 1 and negative values: plain bevel
    FRAME_BEVEL = 1,
    FRAME_CHISELED = 2,
    FRAME_SHADOW_RIGHT = 3,
    FRAME_SHADOW_LEFT = 4,  // and every larger value
};

enum BevelLook : int16_t {
    BEVEL_RAISED = 0,
    BEVEL_PRESSED = 1,
    BEVEL_PRESSED_DEEP = 2,
    BEVEL_LOWERED = 3,
};

enum BorderStyle : int16_t { BORDER_NONE = 0, BORDER_SINGLE = 1, BORDER_ROUNDED = 2 };

void PaintFrame3D(HWND hwnd, HDC hdc, int16_t bevelSize, int16_t borderWidth, int16_t borderStyle,
                  int16_t frameKind, int16_t bevelLook, int16_t fillBackground, HostColor shadowColor,
                  HostColor lightColor, HostColor fillColor, HostColor borderColor, HPIC picture,
                  int16_t pictureAutoSize, int16_t paint, int16_t pictureMode, int16_t innerBevelSize,
                  int16_t innerBevelLook, RECT* rect);

// The painter's arguments by name, for callers: designated initialisers
// name what differs from a plain painted frame with no picture,
//   PaintFrame3D(hwnd, dc, FrameParams{.bevel = 2, .kind = FRAME_CHISELED}, &r);
// Fields are in the painter's argument order, as designated initialisers
// require.
struct FrameParams {
    int16_t bevel = 0;        // bevel size
    int16_t border = 0;       // border width
    int16_t borderStyle = BORDER_NONE;
    int16_t kind = FRAME_BEVEL_RAISED;
    int16_t look = BEVEL_RAISED;
    int16_t fill = 0;         // non-zero: fill the background (-1 as the control does)
    HostColor shadowColor = 0, lightColor = 0, fillColor = 0, borderColor = 0;
    HPIC picture = 0;
    int16_t pictureAutoSize = 0;
    int16_t paint = 1;        // 1 draws; other values only compute the rectangle
    int16_t pictureMode = 0;
    int16_t innerBevel = 0;   // inner bevel size
    int16_t innerLook = 0;    // inner bevel look
};

inline void PaintFrame3D(HWND hwnd, HDC hdc, const FrameParams& f, RECT* rect) {
    PaintFrame3D(hwnd, hdc, f.bevel, f.border, f.borderStyle, f.kind, f.look, f.fill, f.shadowColor,
                 f.lightColor, f.fillColor, f.borderColor, f.picture, f.pictureAutoSize, f.paint,
                 f.pictureMode, f.innerBevel, f.innerLook, rect);
}

// 8x8 pattern brush: pen colour on every even column and every even row,
// brush colour where both are odd. The caller deletes it.
HBRUSH CreateGridBrush(HDC hdc, HBRUSH brush, HPEN pen);
