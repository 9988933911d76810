// Push buttons and check boxes: one class, the kind taken from the style.
// A press of the mouse or of Space arms the button; the release over it
// (or of Space) clicks it: a check box toggles, then the parent hears.
#include "dialog_controls.h"
#include "button_paint.h"

namespace kv16::commdlg {
namespace {
// Byte offsets of two words in the window's extra bytes, which RegisterOne reserves.
constexpr int kFlags = 0, kCheck = 2;
// kTracking lasts from the mouse press to its release, while kPressed follows whether the button
// looks pushed in. kSpaceDown marks a press begun with the keyboard.
constexpr WORD kPressed = 1, kTracking = 2, kSpaceDown = 4;

WORD Flags(HWND hwnd) { return GetWindowWord(hwnd, kFlags); }

// Unchanged flags cause no repaint, so mouse moves within the button do not make it flicker. A
// caller that needs a repaint regardless must invalidate by itself.
void SetFlags(HWND hwnd, WORD flags) {
    if (Flags(hwnd) == flags) return;
    SetWindowWord(hwnd, kFlags, flags);
    InvalidateRect(hwnd, nullptr, FALSE16);
}

DWORD Kind(HWND hwnd) { return DWORD(GetWindowLong(hwnd, GWL_STYLE)) & BS_TYPEMASK; }
bool IsCheckBox(HWND hwnd) { return Kind(hwnd) == BS_CHECKBOX || Kind(hwnd) == BS_AUTOCHECKBOX; }

bool Inside(HWND hwnd, LPARAM lParam) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The coordinates are signed: with the mouse captured, a point left of the button arrives as,
    // say, 0xFFFB and must read as -5.
    const int16_t x = int16_t(LOWORD(DWORD(lParam))), y = int16_t(HIWORD(DWORD(lParam)));
    return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
}

// Any nonzero state is stored as 1. The parent is not notified; only Click does that.
void SetCheck(HWND hwnd, WPARAM state) {
    SetWindowWord(hwnd, kCheck, WORD(state ? 1 : 0));
    InvalidateRect(hwnd, nullptr, FALSE16);
}

// May destroy the button (the parent closes on Cancel): nothing after it.
void Click(HWND hwnd) {
    // A plain BS_CHECKBOX keeps its state here; its parent has to change it with BM_SETCHECK.
    if (Kind(hwnd) == BS_AUTOCHECKBOX) SetCheck(hwnd, !GetWindowWord(hwnd, kCheck));
    NotifyParent(hwnd, BN_CLICKED);
}

void OnButtonDown(HWND hwnd) {
    if (!IsWindowEnabled(hwnd)) return;
    // Capture brings the release here even when it happens outside the window; without it the
    // button could stay pushed in.
    SetCapture(hwnd);
    if (GetFocus() != hwnd) SetFocus(hwnd);
    SetFlags(hwnd, WORD(Flags(hwnd) | kPressed | kTracking));
}

void OnMouseMove(HWND hwnd, LPARAM lParam) {
    const WORD f = Flags(hwnd);
    if (!(f & kTracking)) return;
    // Dragging off lifts the button but keeps kTracking, so dragging back pushes it in again:
    // flags 3, then 2, then 3.
    SetFlags(hwnd, Inside(hwnd, lParam) ? WORD(f | kPressed) : WORD(f & ~kPressed));
}

void OnButtonUp(HWND hwnd, LPARAM lParam) {
    if (!(Flags(hwnd) & kTracking)) return;
    // Capture and flags are cleared before Click, since the window may be gone when Click returns.
    ReleaseCapture();
    SetFlags(hwnd, 0);
    if (Inside(hwnd, lParam)) Click(hwnd);
}

bool OnKey(HWND hwnd, UINT msg, WPARAM vk, LPARAM lParam) {
    if (vk != VK_SPACE || !IsWindowEnabled(hwnd)) return false;
    const WORD f = Flags(hwnd);
    // Bit 30 is set when the key was already down, which marks auto-repeat.
    const bool repeat = lParam & (1L << 30);
    if (msg == WM_KEYDOWN && !repeat) SetFlags(hwnd, WORD(f | kPressed | kSpaceDown));
    // A Space pressed in another window and released here does not click, because kSpaceDown was
    // never set.
    if (msg == WM_KEYUP && (f & kSpaceDown)) {
        SetFlags(hwnd, 0);
        Click(hwnd);
    }
    return true;
}

UINT DialogCode(HWND hwnd) {
    if (IsCheckBox(hwnd)) return DLGC_BUTTON;
    return DLGC_BUTTON | (Kind(hwnd) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    // The values are matched by position, so their order must follow the fields of ButtonLook.
    const ButtonLook look{ReadWindowText(hwnd), Kind(hwnd) == BS_DEFPUSHBUTTON, (Flags(hwnd) & kPressed) != 0,
                          GetFocus() == hwnd, IsWindowEnabled(hwnd) != 0, GetWindowWord(hwnd, kCheck) != 0};
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (IsCheckBox(hwnd))
        PaintCheckBox(hdc, rc, look);
    else
        PaintPushButton(hdc, rc, look);
    EndPaint(hwnd, &ps);
}
}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_GETDLGCODE: return DialogCode(hwnd);
    case BM_GETCHECK: return GetWindowWord(hwnd, kCheck);
    case BM_SETCHECK: SetCheck(hwnd, wParam); return 0;
    case BM_CLICK:
        if (IsWindowEnabled(hwnd)) Click(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: OnButtonDown(hwnd); return 0;
    case WM_MOUSEMOVE: OnMouseMove(hwnd, lParam); return 0;
    case WM_LBUTTONUP: OnButtonUp(hwnd, lParam); return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (OnKey(hwnd, msg, wParam, lParam)) return 0;
        break;
    case WM_KILLFOCUS:
        // Losing the focus abandons a press: with the flags cleared, a later button or key release
        // finds nothing to finish.
        if (GetCapture() == hwnd) ReleaseCapture();
        SetFlags(hwnd, 0);
        // SetFlags does not repaint when the flags were already 0, yet the focus mark still has to
        // go.
        InvalidateRect(hwnd, nullptr, FALSE16);
        return 0;
    case WM_SETFOCUS:
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE16); return 0;
    case WM_SETTEXT: {
        // The text must be stored before the repaint, which reads the label from the window.
        const LRESULT stored = DefWindowProc(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, FALSE16);
        return stored;
    }
    case WM_PAINT: Paint(hwnd); return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace kv16::commdlg
