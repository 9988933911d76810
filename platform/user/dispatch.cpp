// Delivery of messages to window procedures, and the default handling.
#include <algorithm>
#include <cstring>

#include "kv16/gdi.h"
#include "kv16/kernel.h"
#include "user_state.h"

using namespace kv16;
using namespace kv16::user;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    // The window's own procedure goes before its class's, so a replaced procedure takes effect;
    // with neither, the default handling answers.
    WNDPROC proc = w->proc ? w->proc : w->cls ? w->cls->wc.lpfnWndProc : nullptr;
    return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

// A WM_PAINT whose procedure never called BeginPaint is validated here;
// otherwise the queue would hand out the same paint forever.
LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd || !Find(msg->hwnd)) return 0;
    if (msg->message != WM_PAINT) return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    FlushNonClient(msg->hwnd);
    // Looked up here and again after the send, because a procedure can destroy the window and
    // leave the pointer dangling.
    Window* w = Find(msg->hwnd);
    if (!w) return 0;
    // Comparing the count before and after the send shows whether this WM_PAINT reached
    // BeginPaint.
    const unsigned begun = w->paintsBegun;
    LRESULT r = SendMessage(msg->hwnd, WM_PAINT, msg->wParam, msg->lParam);
    if ((w = Find(msg->hwnd)) && w->paintsBegun == begun) ValidateRect(msg->hwnd, nullptr);
    return r;
}

namespace {
void StoreText(HWND hwnd, const char* text) {
    Window* w = Find(hwnd);
    if (!w) return;
    w->text = text ? text : "";
    // The new text needs drawing at once only where the layout gives the window a caption.
    FrameLayout f = ComputeLayout(*w);
    if (!f.caption.Empty()) DrawNonClient(hwnd);
}

LRESULT CopyTextOut(HWND hwnd, WPARAM max, LPARAM lParam) {
    Window* w = Find(hwnd);
    char* out = static_cast<char*>(FarToNative(FARPTR(lParam)));
    if (!w || !out || max == 0) return 0;
    // The limit includes the terminator: with max 10, a text of 12 characters is cut to 9, the
    // zero goes to out[9] and 9 is returned.
    size_t n = std::min<size_t>(w->text.size(), size_t(max) - 1);
    std::memcpy(out, w->text.data(), n);
    out[n] = '\0';
    return LRESULT(n);
}

LRESULT EraseBackground(HWND hwnd, HDC hdc) {
    Window* w = Find(hwnd);
    // Returning 0 tells the sender that nothing was erased, as when the class has no background
    // brush.
    if (!w || !w->cls || !w->cls->wc.hbrBackground) return 0;
    bool temporary = false;
    // BrushForBackground sets the flag when the brush was made for this call; just such a brush is
    // deleted below, since any other is still in use elsewhere.
    HBRUSH brush = BrushForBackground(w->cls->wc.hbrBackground, &temporary);
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rc, brush);
    if (temporary) DeleteObject(brush);
    return 1;
}

// Sets the colours on the control's device context and returns the background brush as the message
// result.
LRESULT DefaultCtlColor(HDC hdc) {
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    return GetDefaultCtlColorBrush(hdc);
}

// The 16-bit casts keep the sign, so points left of or above the origin survive: 0x000AFFFB gives
// x = -5, y = 10.
POINT PointOf(LPARAM lParam) { return POINT{int16_t(LOWORD(DWORD(lParam))), int16_t(HIWORD(DWORD(lParam)))}; }
}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: {
        CREATESTRUCT* cs = CreateStructFromLParam(lParam);
        // Stores the text directly, not through StoreText, so no caption is drawn while the window
        // is still being created. The result 1 lets creation go on.
        if (Window* w = Find(hwnd); w && cs) w->text = cs->lpszName ? cs->lpszName : "";
        return 1;
    }
    case WM_SETTEXT:
        StoreText(hwnd, static_cast<const char*>(FarToNative(FARPTR(lParam))));
        return 1;
    case WM_GETTEXT: return CopyTextOut(hwnd, wParam, lParam);
    case WM_GETTEXTLENGTH: {
        Window* w = Find(hwnd);
        return w ? LRESULT(w->text.size()) : 0;
    }
    case WM_PAINT: {
        // The empty pair validates the window without drawing content, so an unhandled paint does
        // not come back.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return EraseBackground(hwnd, HDC(wParam));
    case WM_CTLCOLOR: return DefaultCtlColor(HDC(wParam));
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_NCHITTEST: {
        Window* w = Find(hwnd);
        POINT pt = PointOf(lParam);
        return w ? HitTest(*w, pt.x, pt.y) : HTNOWHERE;
    }
    case WM_NCLBUTTONDOWN:
        // The hit-test code in wParam picks which tracking starts; a press on other parts does
        // nothing here.
        if (wParam == HTVSCROLL || wParam == HTHSCROLL) BeginScrollTracking(hwnd, wParam, PointOf(lParam));
        if (wParam == HTCAPTION) BeginCaptionDrag(hwnd, PointOf(lParam));
        return 0;
    case WM_NCMOUSEMOVE:
        TrackScrollMove(hwnd, PointOf(lParam));
        // Called for every such move without a check here, because it ignores a window that is not
        // being dragged.
        TrackCaptionDrag(hwnd, PointOf(lParam));
        return 0;
    case WM_NCLBUTTONUP:
        EndScrollTracking(hwnd, PointOf(lParam));
        // Applies the release point as a last move before the drag is cleared.
        EndCaptionDrag(hwnd, PointOf(lParam));
        return 0;
    case WM_SYSTIMER:
        if (wParam == kScrollTimerId) ScrollTrackingTimer(hwnd);
        return 0;
    }
    return 0;
}
