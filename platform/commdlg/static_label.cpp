// Static label: its text in the button colours, '&' mnemonic underlined.
#include "dialog_controls.h"

namespace kv16::commdlg {
namespace {
void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillWithColor(hdc, rc, COLOR_BTNFACE);
    const std::string text = ReadWindowText(hwnd);
    HFONT font = CreateDialogFont();
    HGDIOBJ old = SelectObject(hdc, font);
    // Keeps the text from painting its own background over the face colour filled above.
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // Without DT_NOPREFIX, DrawText takes '&' as the mnemonic mark and underlines the character
    // after it.
    DrawText(hdc, text.c_str(), int16_t(text.size()), &rc, DT_LEFT | DT_WORDBREAK);
    // The font has to leave the DC before it is deleted.
    SelectObject(hdc, old);
    DeleteObject(font);
    EndPaint(hwnd, &ps);
}
}  // namespace

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    // The default procedure stores the text first, so the repaint requested afterwards reads the
    // new one through ReadWindowText.
    case WM_SETTEXT: {
        const LRESULT stored = DefWindowProc(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE16);
        return stored;
    }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace kv16::commdlg
