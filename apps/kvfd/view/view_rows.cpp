#include "view_rows.h"

#include "kv16/gdi.h"
#include "kv16/user.h"

namespace {

constexpr int kTextMargin = 5;  // between the frame and the text

}  // namespace

int32_t VisibleRows(HWND control, const ControlFrame& frame) {
    const HFONT font = HFONT(SendMessage(control, WM_GETFONT, 0, 0));
    if (!font) return 0;
    const HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    const int lineHeight = tm.tmHeight + tm.tmExternalLeading;
    if (lineHeight <= 0) return 0;
    RECT client;
    GetClientRect(control, &client);
    const int inset = frame.bevelSize + (frame.borderStyle != 0 ? 1 : 0) + kTextMargin;
    const int height = client.bottom - 2 * inset;
    return height > 0 ? height / lineHeight : 0;
}
