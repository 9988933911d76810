// The one procedure through which every message for every control arrives.
#include "control/exports.h"
#include "control/help.h"
#include "control/host_services.h"
#include "control/library_state.h"
#include "control/message_handlers.h"
#include "display/keyboard.h"
#include "display/mouse.h"
#include "display/paint.h"
#include "display/scrolling.h"
#include "kv16/user.h"
#include "search/find_dialog.h"

namespace {

// The handlers that answer on their own; the rest fall to the default.
bool Dispatch(HCTL control, HWND hwnd, UINT msg, WPARAM wParam, LONG lParam, LONG* result) {
    // True ends the message with the value in *result. False passes it on to DefaultProcedure even
    // when a handler has already acted, so WM_VSCROLL first runs OnVScroll and then still reaches
    // the host's default. Handlers that return bool make this choice themselves.
    switch (msg) {
    case WM_CREATE:
        OnCreate(hwnd);
        return false;
    // The control's own blocks, brush and file are given up here before the host's default
    // handling of the same message runs.
    case WM_DESTROY:
        OnDestroy(control, hwnd);
        return false;
    case WM_SETFOCUS:
        UpdateWindow(hwnd);
        return false;
    case WM_SETTEXT:
        InvalidateRect(hwnd, nullptr, FALSE16);
        return false;
    case WM_ERASEBKGND:
        OnEraseBackground(control, wParam);
        *result = 0;
        return true;
    case WM_SETFONT:
        OnSetFont(control, wParam);
        *result = 0;
        return true;
    case WM_GETFONT:
        *result = OnGetFont(control);
        return true;
    case WM_NCCREATE:
        OnNcCreate(control, hwnd);
        return false;
    case VBM_CREATED:
        return OnCreated(control, result);
    case VBM_INITIALIZE:
        *result = OnInitialise(control);
        return true;
    case VBM_GETPROPERTY:
        return OnGetProperty(control, wParam, lParam, result);
    case VBM_CHECKPROPERTY:
        return OnCheckProperty(control, hwnd, wParam, lParam, result);
    case VBM_SETPROPERTY:
        return OnSetProperty(control, hwnd, wParam, lParam, result);
    case VBM_INITPROPPOPUP:
        return OnColorPopup(hwnd, wParam, lParam, result);
    case WM_KEYDOWN:
        OnKeyDown(control, hwnd, wParam);
        return false;
    case WM_LBUTTONDOWN:
        OnLeftButtonDown(control, hwnd, lParam);
        return false;
    case WM_MOUSEMOVE:
        OnMouseMove(control, hwnd, wParam, lParam);
        return false;
    case WM_LBUTTONUP:
        OnLeftButtonUp(control, hwnd);
        return false;
    // A message of the control's own, so it is answered completely here and the host's default is
    // not asked.
    case AutoScrollMessage:
        *result = OnAutoScroll(hwnd, wParam, lParam);
        return true;
    case WM_PAINT:
        *result = OnPaint(control, hwnd, wParam);
        return true;
    case WM_VSCROLL:
        OnVScroll(control, hwnd, wParam, lParam);
        return false;
    case WM_HSCROLL:
        OnHScroll(control, hwnd, wParam, lParam);
        return false;
    case VBM_HELP:
        return OnHelpRequest(control, wParam, lParam, result);
    case WM_RBUTTONDBLCLK:
        return OnRightDoubleClick(control, hwnd, result);
    case VBN_CTLCOLOR:
        *result = OnColorRequest(control, wParam);
        return true;
    default:
        return false;
    }
}

}  // namespace

// Tries the Find dialog's messages first, then Dispatch, and ends at DefaultProcedure for whatever
// was not answered. The two Find numbers are variables filled in at run time, so they cannot be
// case labels in Dispatch and are compared here instead.
LONG FDVWCTLPROC(HCTL control, HWND hwnd, UINT msg, WPARAM wParam, LONG lParam) {
    // Besides testing for a record, this call points CurrentRecord at the control being served.
    // The handlers use the result of Locate unchecked, so Dispatch must stay behind this test;
    // without a record the message goes to the default.
    const bool haveRecord = Locate(control) != nullptr;
    // There is no return here: after the handler the message carries on through the steps below.
    if (msg == FindHelpMessage) OnFindHelpMessage(control, hwnd, wParam, lParam);
    if (msg == FindReplaceMessage) {
        LONG result = 0;
        // A false answer drops the local result and lets the message continue like an ordinary
        // one.
        if (OnFindReplaceMessage(control, hwnd, wParam, lParam, &result)) return result;
    }
    if (haveRecord) {
        LONG result = 0;
        if (Dispatch(control, hwnd, msg, wParam, lParam, &result)) return result;
    }
    return DefaultProcedure(control, hwnd, msg, wParam, lParam);
}
