// Registration of the dialog control classes and what they share: text
// storage through the default handling, notifications and drawing helpers.
#include "dialog_controls.h"

#include <cstring>

#include "kv16/kernel.h"

namespace kv16::commdlg {
namespace {
// Must reach past the highest word offset used by a control: the edit box keeps its scroll at
// offset 6, which needs 8 bytes. The extra bytes start as zero, so a new button is neither pressed
// nor checked.
constexpr int16_t kControlExtraBytes = 10;

void RegisterOne(const char* name, WNDPROC proc, HBRUSH background) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = kControlExtraBytes;
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    RegisterClass(&wc);  // fails harmlessly when already registered
}

// A short-lived global block holding `text`, as the default handling reads
// text through far pointers.
struct FarText {
    explicit FarText(const std::string& text) {
        // One byte more for the terminating zero. If the allocation fails, block stays 0, and
        // users must test it before using the pointer.
        block = GlobalAlloc(GMEM_MOVEABLE, DWORD(text.size() + 1));
        if (!block) return;
        pointer = GlobalLock(block);
        std::memcpy(FarToNative(pointer), text.c_str(), text.size() + 1);
    }
    ~FarText() {
        if (!block) return;
        // The block is unlocked before it is freed. Copying a FarText would free the same block
        // twice.
        GlobalUnlock(block);
        GlobalFree(block);
    }
    HGLOBAL block = 0;
    FARPTR pointer = 0;
};

void StripRect(HDC hdc, int16_t l, int16_t t, int16_t r, int16_t b, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    // FillRect leaves out the right and bottom edges, so a strip from top to top + 1 is exactly
    // one pixel high.
    RECT rc{l, t, r, b};
    FillRect(hdc, &rc, brush);
    DeleteObject(brush);
}

// One ring of a bevel: top and left edges in `topLeft`, the others in `bottomRight`.
void BevelRing(HDC hdc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    // The order decides the corners: the bottom and right strips come last and own the bottom-left
    // and top-right pixels.
    StripRect(hdc, r.left, r.top, r.right, int16_t(r.top + 1), topLeft);
    StripRect(hdc, r.left, r.top, int16_t(r.left + 1), r.bottom, topLeft);
    StripRect(hdc, r.left, int16_t(r.bottom - 1), r.right, r.bottom, bottomRight);
    StripRect(hdc, int16_t(r.right - 1), r.top, r.right, r.bottom, bottomRight);
}
}  // namespace

void RegisterDialogControlClasses() {
    // Edit boxes and buttons have no background brush because their painting covers the whole
    // client area. The static class uses a system colour index plus one, the form a class brush
    // expects.
    RegisterOne(kEditClass, &EditProc, 0);
    RegisterOne(kButtonClass, &ButtonProc, 0);
    RegisterOne(kStaticClass, &StaticProc, HBRUSH(COLOR_BTNFACE + 1));
}

std::string ReadWindowText(HWND hwnd) {
    const int16_t length = GetWindowTextLength(hwnd);
    if (length <= 0) return {};
    // GetWindowText also writes a terminating zero, so the buffer has one byte more; the string is
    // then cut to the count actually copied.
    std::string text(size_t(length) + 1, '\0');
    text.resize(size_t(GetWindowText(hwnd, text.data(), int16_t(length + 1))));
    return text;
}

void StoreWindowTextDirectly(HWND hwnd, const std::string& text) {
    // The block must live until DefWindowProc returns. Without memory the old text stays and the
    // caller gets no sign of it.
    FarText far(text);
    if (far.block) DefWindowProc(hwnd, WM_SETTEXT, 0, LPARAM(far.pointer));
}

void NotifyParent(HWND control, UINT code) {
    // SendMessage returns only after the parent has handled the notification, and the parent may
    // have destroyed the control by then.
    SendMessage(GetParent(control), WM_COMMAND, WPARAM(GetDlgCtrlID(control)),
                LPARAM(MAKELONG(control, WORD(code))));
}

// A negative height asks for the character height without internal leading: 8 points at 96 dots
// per inch are 8 * 96 / 72, about 11 pixels.
HFONT CreateDialogFont() { return CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif"); }

void FillWithColor(HDC hdc, const RECT& r, int sysColor) {
    StripRect(hdc, r.left, r.top, r.right, r.bottom, GetSysColor(sysColor));
}

void FrameWithColor(HDC hdc, const RECT& r, int sysColor) {
    BevelRing(hdc, r, GetSysColor(sysColor), GetSysColor(sysColor));
}

void DrawBevel(HDC hdc, RECT r, bool raised) {
    const COLORREF light = RGB(255, 255, 255), shadow = GetSysColor(COLOR_BTNSHADOW);
    if (raised) {
        // A raised bevel repeats the same two colours in both rings; a sunken one uses a darker
        // inner ring for depth.
        BevelRing(hdc, r, light, shadow);
        r = Inset(r, 1);
        BevelRing(hdc, r, light, shadow);
        return;
    }
    BevelRing(hdc, r, shadow, light);
    BevelRing(hdc, Inset(r, 1), GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_BTNFACE));
}

RECT Inset(RECT r, int16_t by) {
    return RECT{int16_t(r.left + by), int16_t(r.top + by), int16_t(r.right - by), int16_t(r.bottom - by)};
}

}  // namespace kv16::commdlg
