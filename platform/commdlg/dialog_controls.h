// Private child-window classes of the common dialogs: a single-line edit
// box, push buttons and check boxes, and a static label, with the drawing
// helpers they share.
#pragma once
#include <string>

#include "kv16/gdi.h"
#include "kv16/user.h"

namespace kv16::commdlg {

constexpr const char* kEditClass = "KvDlgEdit";
constexpr const char* kButtonClass = "KvDlgButton";
constexpr const char* kStaticClass = "KvDlgStatic";

// Registers the classes (again after a reset of the window system).
void RegisterDialogControlClasses();
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Window text through the default WM_GETTEXT / WM_SETTEXT handling; the
// store bypasses the control's own WM_SETTEXT (no selection reset, no
// notification).
std::string ReadWindowText(HWND hwnd);
void StoreWindowTextDirectly(HWND hwnd, const std::string& text);

// WM_COMMAND to the parent: wParam the id, lParam MAKELONG(control, code).
void NotifyParent(HWND control, UINT code);

// "MS Sans Serif" 8 pt, created per paint and deleted by the caller.
HFONT CreateDialogFont();
void FillWithColor(HDC hdc, const RECT& r, int sysColor);
void FrameWithColor(HDC hdc, const RECT& r, int sysColor);
// Two-pixel bevel: raised (light top-left) or sunken (dark top-left).
void DrawBevel(HDC hdc, RECT r, bool raised);
RECT Inset(RECT r, int16_t by);

}  // namespace kv16::commdlg
