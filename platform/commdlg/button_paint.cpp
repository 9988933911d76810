// Push buttons: a black border (doubled on the default button) around a
// raised face, pushed in while pressed. Check boxes: a white box with a
// cross when checked, then the label.
#include "button_paint.h"

#include "dialog_controls.h"

namespace kv16::commdlg {
namespace {
// Label with its '&' mnemonic underlined; returns the rectangle it took.
RECT DrawLabel(HDC hdc, const std::string& label, RECT area, UINT format, bool enabled) {
    HFONT font = CreateDialogFont();
    HGDIOBJ old = SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // Measuring changes the rectangle it is given, so it works on a copy and the real drawing
    // still gets the full area.
    RECT used = area;
    DrawText(hdc, label.c_str(), int16_t(label.size()), &used, format | DT_CALCRECT);
    DrawText(hdc, label.c_str(), int16_t(label.size()), &area, format);
    // A font must not be deleted while selected, so the old one goes back first.
    SelectObject(hdc, old);
    DeleteObject(font);
    // DT_CALCRECT keeps the top left; place the measure where the text went.
    const int16_t w = int16_t(used.right - used.left), h = int16_t(used.bottom - used.top);
    int16_t left = area.left, top = area.top;
    // Repeats the centring that DrawText did: a label 20 wide in an area from 0 to 60 starts at 0
    // + (60 - 20) / 2 = 20.
    if (format & DT_CENTER) left = int16_t(area.left + (area.right - area.left - w) / 2);
    if (format & DT_VCENTER) top = int16_t(area.top + (area.bottom - area.top - h) / 2);
    return RECT{left, top, int16_t(left + w), int16_t(top + h)};
}

// The focus mark: every other pixel of a frame around the label.
void DrawFocusMark(HDC hdc, const RECT& label) {
    // The mark stands two pixels off the label at the sides and one above and below. Right and
    // bottom are exclusive, hence the - 1 when those edges are drawn.
    const RECT r{int16_t(label.left - 2), int16_t(label.top - 1), int16_t(label.right + 2), int16_t(label.bottom + 1)};
    const COLORREF c = GetSysColor(COLOR_BTNTEXT);
    for (int16_t x = r.left; x < r.right; x = int16_t(x + 2)) {
        SetPixel(hdc, x, r.top, c);
        SetPixel(hdc, x, int16_t(r.bottom - 1), c);
    }
    for (int16_t y = r.top; y < r.bottom; y = int16_t(y + 2)) {
        SetPixel(hdc, r.left, y, c);
        SetPixel(hdc, int16_t(r.right - 1), y, c);
    }
}

void DrawCross(HDC hdc, const RECT& box) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(hdc, pen);
    // LineTo leaves out its end point. In a 13-pixel box at 0 this stroke covers 2,2 to 10,10, and
    // the other, aimed at 1,11, covers 10,2 to 2,10, so both span the same square.
    MoveTo(hdc, int16_t(box.left + 2), int16_t(box.top + 2));
    LineTo(hdc, int16_t(box.right - 2), int16_t(box.bottom - 2));
    MoveTo(hdc, int16_t(box.right - 3), int16_t(box.top + 2));
    LineTo(hdc, int16_t(box.left + 1), int16_t(box.bottom - 2));
    SelectObject(hdc, old);
    DeleteObject(pen);
}
}  // namespace

void PaintPushButton(HDC hdc, const RECT& rc, const ButtonLook& look) {
    FillWithColor(hdc, rc, COLOR_BTNFACE);
    FrameWithColor(hdc, rc, COLOR_WINDOWFRAME);
    // Each border drawn shrinks the face by a pixel, so a default button has a slightly smaller
    // face and label area.
    RECT face = Inset(rc, 1);
    if (look.isDefault) {
        FrameWithColor(hdc, face, COLOR_WINDOWFRAME);
        face = Inset(face, 1);
    }
    // Pressed, the two-pixel bevel gives way to a single shadow line around a flat face.
    if (look.pressed) {
        FrameWithColor(hdc, face, COLOR_BTNSHADOW);
        FillWithColor(hdc, Inset(face, 1), COLOR_BTNFACE);
    } else {
        DrawBevel(hdc, face, true);
    }
    // Two pixels clear the raised bevel. The same inset is used when pressed, so the label moves
    // only by the one-pixel shift below.
    RECT text = Inset(face, 2);
    if (look.pressed) text = RECT{int16_t(text.left + 1), int16_t(text.top + 1), int16_t(text.right + 1), int16_t(text.bottom + 1)};
    const RECT used = DrawLabel(hdc, look.label, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE, look.enabled);
    // The returned rectangle already includes the pressed shift, so the focus mark moves with the
    // label.
    if (look.focused) DrawFocusMark(hdc, used);
}

void PaintCheckBox(HDC hdc, const RECT& rc, const ButtonLook& look) {
    FillWithColor(hdc, rc, COLOR_BTNFACE);
    // Centres the box: in a client area 20 high, (20 - 13) / 2 gives 3 pixels above it.
    const int16_t top = int16_t(rc.top + (rc.bottom - rc.top - kCheckBoxSize) / 2);
    const RECT box{rc.left, top, int16_t(rc.left + kCheckBoxSize), int16_t(top + kCheckBoxSize)};
    // While pressed, the box takes the face colour; the cross is still drawn, as the state changes
    // only on the click.
    FillWithColor(hdc, box, look.pressed ? COLOR_BTNFACE : COLOR_WINDOW);
    FrameWithColor(hdc, box, COLOR_WINDOWFRAME);
    if (look.checked) DrawCross(hdc, box);
    // The label keeps the full height so that it centres on the same line as the box. Of the
    // five-pixel gap, the focus mark uses two.
    const RECT text{int16_t(box.right + 5), rc.top, rc.right, rc.bottom};
    const RECT used = DrawLabel(hdc, look.label, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE, look.enabled);
    if (look.focused) DrawFocusMark(hdc, used);
}

}  // namespace kv16::commdlg
