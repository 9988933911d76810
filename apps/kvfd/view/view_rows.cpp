/*
 * Measures the control's font and works out from it and the frame where the rows of text lie.
 * RowsOf does all the measuring; the other two functions pick from its result, so they agree with
 * it. Nothing is kept between calls.
 */
#include "view_rows.h"

#include "kv16/gdi.h"
#include "kv16/user.h"

namespace {

constexpr int kTextMargin = 5;  // between the frame and the text

}  // namespace

// The one measure of the control's font and frame that the margin, the
// highlighter and the count of visible rows share.
RowLayout RowsOf(HWND control, const ControlFrame& frame) {
    RowLayout rows;
    const HFONT font = HFONT(SendMessage(control, WM_GETFONT, 0, 0));
    if (!font) return rows;
    const HDC dc = GetDC(control);
    // Text is measured in the selected font; the old one goes back before the DC is released.
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    const int digitWidth = LOWORD(GetTextExtent(dc, "0", 1));
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    const int lineHeight = tm.tmHeight + tm.tmExternalLeading;
    // Guards the division below.
    if (lineHeight <= 0) return rows;
    RECT client;
    GetClientRect(control, &client);
    // With bevel 2 and a border the inset is 8: a client 200 high leaves 184, or 11 rows of 16.
    const int inset = frame.bevelSize + (frame.borderStyle != 0 ? 1 : 0) + kTextMargin;
    const int height = client.bottom - 2 * inset;
    rows.top = inset;
    rows.height = lineHeight;
    rows.rows = height > 0 ? height / lineHeight : 0;
    rows.digitWidth = digitWidth;
    rows.columnWidth = tm.tmAveCharWidth;
    rows.text = RECT{int16_t(client.left + inset), int16_t(client.top + inset), int16_t(client.right - inset),
                     int16_t(client.bottom - inset)};
    return rows;
}

TextArea TextAreaOf(HWND control, const ControlFrame& frame) {
    const RowLayout rows = RowsOf(control, frame);
    return {rows.text, rows.height, rows.columnWidth};
}

int32_t VisibleRows(HWND control, const ControlFrame& frame) { return RowsOf(control, frame).rows; }
