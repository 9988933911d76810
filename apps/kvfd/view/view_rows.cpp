#include "view_rows.h"

#include "kv16/gdi.h"
#include "kv16/user.h"

namespace {

constexpr int kTextMargin = 5;  // between the frame and the text

}  // namespace

TextArea TextAreaOf(HWND control, const ControlFrame& frame) {
    TextArea area;
    const HFONT font = HFONT(SendMessage(control, WM_GETFONT, 0, 0));
    if (!font) return area;
    const HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    area.lineHeight = tm.tmHeight + tm.tmExternalLeading;
    area.columnWidth = tm.tmAveCharWidth;
    GetClientRect(control, &area.text);
    const int inset = frame.bevelSize + (frame.borderStyle != 0 ? 1 : 0) + kTextMargin;
    area.text.left = int16_t(area.text.left + inset);
    area.text.top = int16_t(area.text.top + inset);
    area.text.right = int16_t(area.text.right - inset);
    area.text.bottom = int16_t(area.text.bottom - inset);
    return area;
}

int32_t VisibleRows(HWND control, const ControlFrame& frame) {
    const TextArea area = TextAreaOf(control, frame);
    if (area.lineHeight <= 0) return 0;
    const int height = area.text.bottom - area.text.top;
    return height > 0 ? height / area.lineHeight : 0;
}
