#include "view_rows.h"

#include "kv16/gdi.h"
#include "kv16/user.h"

namespace {

constexpr int kTextMargin = 5;  // between the frame and the text

}  // namespace

RowLayout RowsOf(HWND control, const ControlFrame& frame) {
    const HFONT font = HFONT(SendMessage(control, WM_GETFONT, 0, 0));
    if (!font) return {};
    const HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    const int digitWidth = LOWORD(GetTextExtent(dc, "0", 1));
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    const int lineHeight = tm.tmHeight + tm.tmExternalLeading;
    if (lineHeight <= 0) return {};
    RECT client;
    GetClientRect(control, &client);
    const int inset = frame.bevelSize + (frame.borderStyle != 0 ? 1 : 0) + kTextMargin;
    const int height = client.bottom - 2 * inset;
    return {inset, lineHeight, height > 0 ? height / lineHeight : 0, digitWidth};
}

int32_t VisibleRows(HWND control, const ControlFrame& frame) { return RowsOf(control, frame).rows; }
