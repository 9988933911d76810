/*
 * Draws a control's background and three-dimensional edge in one call and shrinks the caller's
 * rectangle to the area left inside. The settings travel in one job record, whose own pens and
 * brushes live for that call alone. The fill or picture is painted first, the edge goes over it,
 * and the inner bevel follows inside the edge. The rectangle is cut down outside the paint tests,
 * so a call that only measures gets the same result as one that draws.
 */
#include "drawkit/frame3d.h"

#include <initializer_list>

#include "drawkit/picture.h"
#include "kv16/gdi.h"
#include "kv16/guards.h"
#include "kv16/user.h"

namespace {

// The six drawing objects of one call, made at entry whatever the options.
struct FrameTools {
    HPEN shadowPen, lightPen, fillPen;
    HBRUSH lightBrush, borderBrush, fillBrush;
};

struct FrameJob {
    HDC dc;
    bool paint;
    HBRUSH background;  // borrowed from WM_CTLCOLOR, never deleted
    FrameTools tools;
    // bevelSize is a working value, not just the argument: it is set to 0 for a chiseled frame
    // without fill, and PlainBevel adds 2 to it for the deep look.
    int16_t bevelSize, borderWidth, frameKind, bevelLook;
    bool borderOn, rounded;
};

// Callers do their sums in int; the result is cut to 16 bits here, so 32767 + 1 would come out as
// -32768.
RECT MakeRect(int l, int t, int r, int b) { return RECT{int16_t(l), int16_t(t), int16_t(r), int16_t(b)}; }

// The edges may cross: a width of 6 inset by 4 on both sides becomes -2.
void Inset(RECT& r, int by) { r = MakeRect(r.left + by, r.top + by, r.right - by, r.bottom - by); }
void Shift(RECT& r, int by) { r = MakeRect(r.left + by, r.top + by, r.right + by, r.bottom + by); }

// Right and bottom are exclusive, as in FillRect; callers that add 1 to them mean to cover the
// pixel at that coordinate too.
void Fill(HDC dc, int l, int t, int r, int b, HBRUSH brush) {
    const RECT area = MakeRect(l, t, r, b);
    FillRect(dc, &area, brush);
}

// LineTo leaves out the end pixel, so a line from 0 to 10 covers 0 to 9. The bevel and shadow
// coordinates rely on this.
void Line(HDC dc, int x1, int y1, int x2, int y2) {
    MoveTo(dc, int16_t(x1), int16_t(y1));
    LineTo(dc, int16_t(x2), int16_t(y2));
}

// The brush for rounded corners and shadow notches comes from the parent, so that they blend into
// what lies around the control; a window without a parent is asked itself. A negative inner look
// also selects the control's own brush, and InnerBevel then draws that look as lowered, like 0.
HBRUSH BorrowBackgroundBrush(HWND hwnd, HDC hdc, int16_t innerBevelLook) {
    HWND owner = GetParent(hwnd);
    if (!IsWindow(owner)) owner = hwnd;
    if (innerBevelLook < 0) return HBRUSH(SendMessage(hwnd, WM_CTLCOLOR, hdc, LPARAM(MAKELONG(hwnd, 0))));
    const kv16::WindowDC ownerDc(owner);
    return HBRUSH(SendMessage(owner, WM_CTLCOLOR, ownerDc.Handle(), LPARAM(MAKELONG(owner, 0))));
}

// System colours are resolved here, once per call. The caller owns all six objects and hands them
// to DeleteFrameTools.
FrameTools CreateFrameTools(HostColor shadow, HostColor light, HostColor fill, HostColor border) {
    FrameTools t;
    t.shadowPen = CreatePen(PS_SOLID, 1, ResolveColor(shadow));
    t.lightPen = CreatePen(PS_SOLID, 1, ResolveColor(light));
    t.fillPen = CreatePen(PS_SOLID, 1, ResolveColor(fill));
    t.lightBrush = CreateSolidBrush(ResolveColor(light));
    t.borderBrush = CreateSolidBrush(ResolveColor(border));
    t.fillBrush = CreateSolidBrush(ResolveColor(fill));
    return t;
}

void DeleteFrameTools(const FrameTools& t) {
    for (HGDIOBJ obj : {t.shadowPen, t.lightPen, t.fillPen, t.lightBrush, t.borderBrush, t.fillBrush})
        DeleteObject(obj);
}

// Rectangle handed to the picture painter: the face the edge will leave.
RECT PictureRect(const FrameJob& job, RECT r, int16_t innerBevelSize) {
    // This runs before PlainBevel enlarges the deep bevel, which is why the deep case below adds
    // the 2 itself. With size 2, a border of 1 and the deep look, a left edge at 0 goes to 1 and
    // then to 5, where the drawn edge also ends if the border is on.
    const int size = job.bevelSize;
    // Unlike the edge, which draws kinds above 4 as shadowed left, the
    // picture goes on a shadowed face only for kinds 3 and 4.
    if (job.frameKind == FRAME_SHADOW_RIGHT || job.frameKind == FRAME_SHADOW_LEFT) {
        const bool right = job.frameKind == FRAME_SHADOW_RIGHT;
        r = right ? MakeRect(r.left, r.top, r.right - size, r.bottom - size)
                  : MakeRect(r.left + size, r.top + size, r.right, r.bottom);
        // The same fractions as FaceOffset, so the picture moves with the face: size 6 gives 2
        // when pressed and 3 when deep. The border width is not taken off here; ShadowFaceBorder
        // later draws its lines over the picture's margin.
        const int offset = job.bevelLook == BEVEL_PRESSED ? size / 3 : job.bevelLook == BEVEL_PRESSED_DEEP ? size / 2 : 0;
        Shift(r, right ? offset : -offset);
    } else if (job.bevelLook == BEVEL_PRESSED || job.bevelLook == BEVEL_PRESSED_DEEP) {
        const int topLeft = job.bevelLook == BEVEL_PRESSED ? size : size + 2;
        Inset(r, job.borderWidth);
        r = MakeRect(r.left + topLeft, r.top + topLeft, r.right, r.bottom);
    } else {
        Inset(r, size + job.borderWidth);
    }
    if (innerBevelSize != 0) Inset(r, innerBevelSize);
    return r;
}

void PaintBackground(const FrameJob& job, HWND hwnd, int16_t fillBackground, HPIC picture,
                     int16_t pictureAutoSize, int16_t pictureMode, int16_t innerBevelSize, const RECT& r) {
    // A fill takes precedence: the picture is drawn only when fillBackground is 0.
    if (fillBackground != 0 && job.paint) {
        if (job.frameKind == FRAME_CHISELED) {
            HBRUSH grid = CreateGridBrush(job.dc, job.tools.lightBrush, job.tools.fillPen);
            // One extra column and row, the same ones that the chiseled kind's corner rounding
            // reaches.
            Fill(job.dc, r.left, r.top, r.right + 1, r.bottom + 1, grid);
            DeleteObject(grid);
        } else {
            FillRect(job.dc, &r, job.tools.fillBrush);
        }
        return;
    }
    if (picture == 0) return;
    const RECT p = PictureRect(job, r, innerBevelSize);
    if (job.paint)
        DrawPictureBackground(hwnd, job.dc, picture, p, pictureAutoSize, job.tools.fillBrush, pictureMode);
}

// One ring of a two-pen bevel: the top-left pixel in the top-left pen, the
// other three corners in the bottom-right pen.
void BevelRing(const FrameJob& job, RECT& r, HPEN topLeft, HPEN bottomRight) {
    if (job.paint) {
        SelectObject(job.dc, topLeft);
        Line(job.dc, r.left, r.top, r.right, r.top);
        Line(job.dc, r.left, r.top, r.left, r.bottom);
        // The second pen must come last to own the shared corners: in a ring from 0 to 10 the top
        // line covers x 0 to 9, and the right line at x = 9 then repaints its last pixel.
        SelectObject(job.dc, bottomRight);
        Line(job.dc, r.right - 1, r.top, r.right - 1, r.bottom);
        Line(job.dc, r.left, r.bottom - 1, r.right, r.bottom - 1);
    }
    Inset(r, 1);
}

// A pressed bevel line: top and left only, the face keeps its right and bottom.
void PressedLine(const FrameJob& job, RECT& r, HPEN topLeft) {
    if (job.paint) {
        SelectObject(job.dc, topLeft);
        Line(job.dc, r.left, r.top, r.right, r.top);
        Line(job.dc, r.left, r.top, r.left, r.bottom);
    }
    r.top = int16_t(r.top + 1);
    r.left = int16_t(r.left + 1);
}

// Border lines; `cornerReach` 0 rounds the frame's own corners, 1 the
// pixels one further right and down (the chiseled kind's).
void BorderLines(const FrameJob& job, RECT& r, int cornerReach) {
    for (int i = 0; i < job.borderWidth; ++i) {
        if (job.paint) FrameRect(job.dc, &r, job.tools.borderBrush);
        // Only the outermost ring is rounded, by painting background over its corner pixels. For a
        // rectangle from 0 to 10 the right-hand corner is at x = 9 with reach 0 and at x = 10 with
        // reach 1.
        if (job.paint && i == 0 && job.rounded) {
            const int right = r.right - 1 + cornerReach, bottom = r.bottom - 1 + cornerReach;
            Fill(job.dc, r.left, r.top, r.left + 1, r.top + 1, job.background);
            Fill(job.dc, right, r.top, right + 1, r.top + 1, job.background);
            Fill(job.dc, r.left, bottom, r.left + 1, bottom + 1, job.background);
            Fill(job.dc, right, bottom, right + 1, bottom + 1, job.background);
        }
        Inset(r, 1);
    }
}

// Groove: a light rectangle one pixel right and down, under a shadow one.
void Groove(const FrameJob& job, RECT& r, int size) {
    if (job.paint) {
        const int L = r.left + size, T = r.top + size, R = r.right - size, B = r.bottom - size;
        SelectObject(job.dc, job.tools.lightPen);
        Line(job.dc, L + 1, T + 1, R + 1, T + 1);
        Line(job.dc, L + 1, T + 1, L + 1, B + 1);
        Line(job.dc, L + 1, B, R + 1, B);
        Line(job.dc, R + 1, T + 1, R + 1, B + 1);
        // The shadow rectangle is drawn second so that it wins where the two cross. Size sets how
        // far in the groove lies, not its thickness; at size 0 it is still drawn, along the
        // rectangle itself.
        SelectObject(job.dc, job.tools.shadowPen);
        Line(job.dc, L, T, R, T);
        Line(job.dc, L, T, L, B);
        Line(job.dc, L, B - 1, R, B - 1);
        Line(job.dc, R, T, R, B);
    }
    Inset(r, size);
}

// A missing bottomRight pen is what selects PressedLine over BevelRing. A deep bevel of size 2
// thus gives four lines at the top and left, and the right and bottom stay put. An unknown look
// still gets its border, since that is drawn before the switch.
void PlainBevel(FrameJob& job, RECT& r) {
    if (job.borderOn) BorderLines(job, r, 0);
    HPEN topLeft = 0, bottomRight = 0;
    switch (job.bevelLook) {
        case BEVEL_RAISED: topLeft = job.tools.lightPen, bottomRight = job.tools.shadowPen; break;
        case BEVEL_PRESSED: topLeft = job.tools.shadowPen; break;
        case BEVEL_PRESSED_DEEP: job.bevelSize = int16_t(job.bevelSize + 2), topLeft = job.tools.shadowPen; break;
        case BEVEL_LOWERED: topLeft = job.tools.shadowPen, bottomRight = job.tools.lightPen; break;
        default: return;  // no pens for other looks: nothing drawn, nothing inset
    }
    for (int i = 0; i < job.bevelSize; ++i) {
        if (bottomRight)
            BevelRing(job, r, topLeft, bottomRight);
        else
            PressedLine(job, r, topLeft);
    }
}

// Integer division: a pressed face with size 2 does not move at all, one with size 6 moves by 2.
int FaceOffset(const FrameJob& job) {
    if (job.bevelLook == BEVEL_PRESSED) return job.bevelSize / 3;
    if (job.bevelLook == BEVEL_PRESSED_DEEP) return job.bevelSize / 2;
    return 0;
}

// A face moved towards its shadow uncovers strips that show the surroundings.
void OffsetFace(const FrameJob& job, RECT& r) {
    // Only the two pressed looks move the face. The strips are p + 1 pixels wide and are filled
    // before the shift, while r still marks the old position.
    if (job.bevelLook != BEVEL_PRESSED && job.bevelLook != BEVEL_PRESSED_DEEP) return;
    const int p = FaceOffset(job);
    if (job.frameKind == FRAME_SHADOW_RIGHT) {
        if (job.paint) {
            Fill(job.dc, r.left, r.top, r.left + p + 1, r.bottom + 1, job.background);
            Fill(job.dc, r.left, r.top, r.right + 1, r.top + p + 1, job.background);
        }
        Shift(r, p);
    } else {
        if (job.paint) {
            Fill(job.dc, r.right - p, r.top, r.right + 1, r.bottom + 1, job.background);
            Fill(job.dc, r.left, r.bottom - p, r.right + 1, r.bottom + 1, job.background);
        }
        Shift(r, -p);
    }
}

// Works on a copy of the face, because r must still include the shadow strip when ShadowRight or
// ShadowLeft runs next. The border's width is taken off r at the end of ChiselOrShadow.
void ShadowFaceBorder(const FrameJob& job, const RECT& r) {
    const int s = job.bevelSize;
    RECT f = job.frameKind == FRAME_SHADOW_RIGHT ? MakeRect(r.left, r.top, r.right - s, r.bottom - s)
                                                 : MakeRect(r.left + s, r.top + s, r.right, r.bottom);
    for (int i = 0; i < job.borderWidth; ++i) {
        if (job.paint) FrameRect(job.dc, &f, job.tools.borderBrush);
        Inset(f, 1);
    }
}

void ShadowRight(const FrameJob& job, RECT& r) {
    // For a rectangle from 0 to 20 with size 3, the shadow fills columns 17 to 19 and the same
    // rows. The notch then clears rows 0 to 3 of those columns, so the visible shadow starts at y
    // = 4.
    const int s = job.bevelSize;
    if (job.paint) {
        SelectObject(job.dc, job.tools.shadowPen);
        for (int i = 0; i < s; ++i) {
            Line(job.dc, r.right - 1 - i, r.top + s, r.right - 1 - i, r.bottom);
            Line(job.dc, r.left + s, r.bottom - 1 - i, r.right, r.bottom - 1 - i);
        }
        // The notches take back the shadow's first row and column.
        Fill(job.dc, r.right - s, r.top, r.right + 1, r.top + s + 1, job.background);
        Fill(job.dc, r.left, r.bottom - s, r.left + s + 1, r.bottom + 1, job.background);
    }
    r.right = int16_t(r.right - s);
    r.bottom = int16_t(r.bottom - s);
}

void ShadowLeft(const FrameJob& job, RECT& r) {
    // Here the lines stop short of the notches instead of being cut back: from 0 to 20 with size 3
    // they end at 16, and the notches start at 17.
    const int s = job.bevelSize;
    if (job.paint) {
        SelectObject(job.dc, job.tools.shadowPen);
        for (int i = 0; i < s; ++i) {
            Line(job.dc, r.left + i, r.top, r.left + i, r.bottom - s);
            Line(job.dc, r.left, r.top + i, r.right - s, r.top + i);
        }
        Fill(job.dc, r.left, r.bottom - s, r.left + s, r.bottom + 1, job.background);
        Fill(job.dc, r.right - s, r.top, r.right + 1, r.top + s, job.background);
    }
    r.left = int16_t(r.left + s);
    r.top = int16_t(r.top + s);
}

// The face is moved first because the border and shadow are both placed from the moved rectangle.
// In the chiseled kind with a border of 1 and a bevel of 2, the left edge goes from 0 to 1, to 3
// and finally to 4.
void ChiselOrShadow(const FrameJob& job, RECT& r) {
    if (job.frameKind == FRAME_CHISELED) {
        if (job.borderOn) BorderLines(job, r, 1);
        Groove(job, r, job.bevelSize);
    } else {
        OffsetFace(job, r);
        if (job.borderOn) ShadowFaceBorder(job, r);
        if (job.frameKind == FRAME_SHADOW_RIGHT)
            ShadowRight(job, r);
        else
            ShadowLeft(job, r);
    }
    // For the chiseled kind this comes on top of its border loop's inset.
    Inset(r, job.borderWidth);
}

void InnerBevel(const FrameJob& job, RECT& r, int16_t size, int16_t look) {
    // Looks from 2 up draw one groove, 1 is raised, and 0 or less is lowered. The raised look here
    // is 1, whereas the outer bevel's is 0.
    if (look >= 2) {
        Groove(job, r, size);
        return;
    }
    const bool raised = look == 1;
    HPEN topLeft = raised ? job.tools.lightPen : job.tools.shadowPen;
    HPEN bottomRight = raised ? job.tools.shadowPen : job.tools.lightPen;
    for (int i = 0; i < size; ++i) BevelRing(job, r, topLeft, bottomRight);
}

}  // namespace

void PaintFrame3D(HWND hwnd, HDC hdc, int16_t bevelSize, int16_t borderWidth, int16_t borderStyle,
                  int16_t frameKind, int16_t bevelLook, int16_t fillBackground, HostColor shadowColor,
                  HostColor lightColor, HostColor fillColor, HostColor borderColor, HPIC picture,
                  int16_t pictureAutoSize, int16_t paint, int16_t pictureMode, int16_t innerBevelSize,
                  int16_t innerBevelLook, RECT* rect) {
    FrameJob job{};
    job.dc = hdc;
    job.paint = paint == 1;
    // Other styles draw no border lines. PlainBevel then leaves the width out of the rectangle as
    // well, but ChiselOrShadow still insets by it.
    job.borderOn = borderStyle == BORDER_SINGLE || borderStyle == BORDER_ROUNDED;
    job.rounded = borderStyle == BORDER_ROUNDED;
    job.background = BorrowBackgroundBrush(hwnd, hdc, innerBevelLook);
    job.tools = CreateFrameTools(shadowColor, lightColor, fillColor, borderColor);
    job.bevelSize = bevelSize;
    job.borderWidth = borderWidth;
    job.frameKind = frameKind;
    job.bevelLook = bevelLook;

    RECT r = *rect;
    {
        // The painter's own mode and pen; the caller's come back at the end.
        kv16::DcStateSaver saver(hdc);
        saver.SetRop2(R2_COPYPEN);
        // Selecting a pen through the saver first lets the helpers change pens with plain
        // SelectObject and still have the caller's pen return.
        saver.Select(GetStockObject(WHITE_PEN));
        // Without its grid fill the chiseled groove sits at the edge.
        if (frameKind == FRAME_CHISELED && fillBackground == 0) job.bevelSize = 0;

        // Must come after the chiseled adjustment of bevelSize and before PlainBevel's, as
        // PictureRect reads the field.
        PaintBackground(job, hwnd, fillBackground, picture, pictureAutoSize, pictureMode, innerBevelSize, r);

        // The edge starts from the full rectangle, not the picture's smaller one. Auto-sizing a
        // picture may resize the window, but this frame keeps the size passed in.
        r = *rect;
        if (frameKind < FRAME_CHISELED)
            PlainBevel(job, r);
        else
            ChiselOrShadow(job, r);
        // The test matters for looks from 2 up, which would draw a groove even at size 0.
        if (innerBevelSize != 0) InnerBevel(job, r, innerBevelSize, innerBevelLook);
    }
    // The saver's block has ended, so none of these pens is still selected in the caller's DC when
    // it is deleted.
    DeleteFrameTools(job.tools);
    *rect = r;
}

HBRUSH CreateGridBrush(HDC hdc, HBRUSH brush, HPEN pen) {
    // A new memory DC holds a monochrome bitmap, and a bitmap made compatible with it would lose
    // the colours; hence the window DC here.
    const HBITMAP bitmap = CreateCompatibleBitmap(kv16::WindowDC(0).Handle(), 8, 8);

    HDC mem = CreateCompatibleDC(hdc);
    {
        kv16::DcStateSaver saver(mem);
        saver.Select(bitmap);
        Fill(mem, 0, 0, 8, 8, brush);
        saver.Select(pen);
        // Lines at 0, 2, 4 and 6 both ways leave 16 of the 64 pixels in the brush colour. As 8 is
        // even, the pattern continues without a seam from tile to tile.
        for (int k = 0; k < 8; k += 2) {
            Line(mem, 0, k, 8, k);
            Line(mem, k, 0, k, 8);
        }
    }
    DeleteDC(mem);

    // The block above has already taken the bitmap out of the memory DC. The brush keeps its own
    // copy of the pattern, so the bitmap can go at once.
    HBRUSH grid = CreatePatternBrush(bitmap);
    DeleteObject(bitmap);
    return grid;
}
