// USER subset: window classes and procedures, messages and the queue, the
// paint cycle, non-client scroll bars, focus, capture, keyboard state,
// system colours, the clipboard and MessageBeep.
#pragma once
#include "kv16/types.h"

// ---- Messages ------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
               WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
               WM_ENABLE = 0x000A, WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D,
               WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012,
               WM_ERASEBKGND = 0x0014, WM_SHOWWINDOW = 0x0018, WM_CTLCOLOR = 0x0019,
               WM_SETFONT = 0x0030, WM_GETFONT = 0x0031, WM_NCCREATE = 0x0081, WM_NCDESTROY = 0x0082,
               WM_NCHITTEST = 0x0084, WM_NCPAINT = 0x0085, WM_GETDLGCODE = 0x0087,
               WM_NCMOUSEMOVE = 0x00A0, WM_NCLBUTTONDOWN = 0x00A1, WM_NCLBUTTONUP = 0x00A2,
               WM_NCLBUTTONDBLCLK = 0x00A3, WM_NCRBUTTONDOWN = 0x00A4, WM_NCRBUTTONUP = 0x00A5,
               WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104,
               WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106, WM_COMMAND = 0x0111, WM_TIMER = 0x0113,
               WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
               WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204,
               WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206, WM_USER = 0x0400;
constexpr UINT WM_MOUSEFIRST = WM_MOUSEMOVE, WM_MOUSELAST = WM_RBUTTONDBLCLK;
constexpr UINT WM_KEYFIRST = WM_KEYDOWN, WM_KEYLAST = 0x0108;

// Scroll codes and bars.
constexpr UINT SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2,
               SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4,
               SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7,
               SB_ENDSCROLL = 8;
constexpr int SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
                WS_MINIMIZE = 0x20000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000,
                WS_MAXIMIZE = 0x01000000, WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000,
                WS_DLGFRAME = 0x00400000, WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000,
                WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000,
                WS_TABSTOP = 0x00010000;
constexpr UINT CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008;

constexpr int GWL_STYLE = -16;
constexpr int GWW_HINSTANCE = -6, GWW_HWNDPARENT = -8, GWW_ID = -12;
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5;
constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004,
               SWP_NOREDRAW = 0x0008, SWP_NOACTIVATE = 0x0010;
constexpr int16_t CW_USEDEFAULT = int16_t(0x8000);

// Virtual keys.
constexpr UINT VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
               VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
               VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
               VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70, VK_F3 = 0x72,
               VK_F5 = 0x74;
// Mouse key state in wParam of mouse messages.
constexpr UINT MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008;

constexpr UINT PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001;

constexpr UINT CF_TEXT = 1;

// System colours 0..18 (the classic default scheme at start-up).
constexpr int COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2,
              COLOR_INACTIVECAPTION = 3, COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6,
              COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9,
              COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12,
              COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15,
              COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18;
constexpr int SYSCOLOR_COUNT = 19;

// Dialog codes (WM_GETDLGCODE) used by IsDialogMessage.
constexpr UINT DLGC_WANTARROWS = 0x0001, DLGC_WANTTAB = 0x0002, DLGC_WANTALLKEYS = 0x0004,
               DLGC_HASSETSEL = 0x0008, DLGC_DEFPUSHBUTTON = 0x0010, DLGC_UNDEFPUSHBUTTON = 0x0020,
               DLGC_BUTTON = 0x2000, DLGC_WANTCHARS = 0x0080;
constexpr UINT IDOK = 1, IDCANCEL = 2;
// Edit and button controls of dialogs (WM_COMMAND carries the id in wParam
// and MAKELONG(control, notification) in lParam).
constexpr UINT EM_GETSEL = 0x0400, EM_SETSEL = 0x0401, EM_LIMITTEXT = 0x0415;  // SETSEL: MAKELONG(start, end)
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_CLICK = 0x00F5;  // CLICK: as a mouse click
constexpr DWORD BS_PUSHBUTTON = 0x0000, BS_DEFPUSHBUTTON = 0x0001, BS_CHECKBOX = 0x0002,
                BS_AUTOCHECKBOX = 0x0003, BS_TYPEMASK = 0x000F;
constexpr DWORD ES_LEFT = 0x0000, ES_AUTOHSCROLL = 0x0080;
constexpr UINT BN_CLICKED = 0;
// Hit-test results (WM_NCHITTEST, wParam of the WM_NC* mouse messages).
constexpr int HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTHSCROLL = 6, HTVSCROLL = 7, HTBORDER = 18;
constexpr UINT WA_INACTIVE = 0, WA_ACTIVE = 1;
constexpr UINT SIZE_RESTORED = 0;
// insertAfter of SetWindowPos.
constexpr HWND HWND_TOP = 0, HWND_BOTTOM = 1;

// ---- Window classes and windows -------------------------------------------
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int16_t cbClsExtra;
    int16_t cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    uint16_t hCursor;
    HBRUSH hbrBackground;  // colour index + 1 allowed as in the original
    const char* lpszMenuName;
    const char* lpszClassName;
};

// Passed (as a native pointer cast into lParam's place through
// CreateStructFromLParam) with WM_NCCREATE and WM_CREATE.
struct CREATESTRUCT {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int16_t cy, cx, y, x;
    DWORD style;
    const char* lpszName;
    const char* lpszClass;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

BOOL RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(const char* className, HINSTANCE inst);
HWND CreateWindow(const char* className, const char* windowName, DWORD style, int16_t x, int16_t y,
                  int16_t width, int16_t height, HWND parent, HMENU menuOrId, HINSTANCE inst,
                  void* createParams);
BOOL DestroyWindow(HWND hwnd);
// lParam of WM_NCCREATE / WM_CREATE names a CREATESTRUCT kept by the platform.
CREATESTRUCT* CreateStructFromLParam(LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

BOOL IsWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // sends WM_ENABLE; returns previous disabled state
BOOL IsWindowVisible(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int16_t x, int16_t y, int16_t cx, int16_t cy, UINT flags);
void MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint);
void GetClientRect(HWND hwnd, RECT* rect);  // (0, 0, width, height) inside borders and bars
void GetWindowRect(HWND hwnd, RECT* rect);  // screen coordinates
void ClientToScreen(HWND hwnd, POINT* pt);
void ScreenToClient(HWND hwnd, POINT* pt);
HWND WindowFromPoint(POINT screenPt);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
// Platform extension: the window's procedure in place of its class's, as
// GWL_WNDPROC sets it on the original (a procedure does not fit a LONG
// here). Returns the procedure it replaced, for CallWindowProc; null
// restores the class's.
WNDPROC SubclassWindow(HWND hwnd, WNDPROC proc);
WORD GetWindowWord(HWND hwnd, int index);         // extra bytes (cbWndExtra)
WORD SetWindowWord(HWND hwnd, int index, WORD value);
int16_t GetWindowText(HWND hwnd, char* buffer, int16_t max);
void SetWindowText(HWND hwnd, const char* text);
int16_t GetWindowTextLength(HWND hwnd);
HWND GetDlgItem(HWND dialog, int16_t id);
int16_t GetDlgCtrlID(HWND hwnd);
HWND GetWindow(HWND hwnd, UINT relation);  // GW_CHILD, GW_HWNDNEXT
constexpr UINT GW_HWNDNEXT = 2, GW_CHILD = 5;
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);

// ---- Messages and the queue ----------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int16_t exitCode);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);  // 0 at WM_QUIT
BOOL TranslateMessage(const MSG* msg);  // WM_KEYDOWN of a character posts WM_CHAR
LRESULT DispatchMessage(const MSG* msg);
BOOL IsDialogMessage(HWND dialog, MSG* msg);
UINT RegisterWindowMessage(const char* name);  // 0xC000..0xFFFF, same name -> same id
DWORD GetMessageTime();
// Test and front-end aid: dispatch everything pending, paints included,
// until nothing is left. Returns false if a WM_QUIT was seen.
bool PumpMessages();

// ---- Painting ------------------------------------------------------------
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);  // rect null: whole client
void ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
void UpdateWindow(HWND hwnd);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);  // 0: the whole screen
int16_t ReleaseDC(HWND hwnd, HDC hdc);
void ScrollWindow(HWND hwnd, int16_t dx, int16_t dy, const RECT* scrollRect, const RECT* clipRect);

// ---- Scroll bars (non-client, from WS_HSCROLL / WS_VSCROLL) ----------------
int16_t SetScrollPos(HWND hwnd, int bar, int16_t pos, BOOL redraw);  // returns previous
int16_t GetScrollPos(HWND hwnd, int bar);
void SetScrollRange(HWND hwnd, int bar, int16_t minPos, int16_t maxPos, BOOL redraw);
void GetScrollRange(HWND hwnd, int bar, int16_t* minPos, int16_t* maxPos);
int16_t GetSystemMetrics(int index);
constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3,
              SM_CYCAPTION = 4, SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CYVTHUMB = 9,
              SM_CXHTHUMB = 10;

// ---- Focus, capture, keyboard --------------------------------------------
HWND SetFocus(HWND hwnd);  // returns the previous focus
HWND GetFocus();
HWND SetCapture(HWND hwnd);
void ReleaseCapture();
HWND GetCapture();
int16_t GetKeyState(int virtualKey);  // negative while down (follows delivered key messages)
void MessageBeep(UINT type);

// ---- System colours ------------------------------------------------------
COLORREF GetSysColor(int index);
void SetSysColors(int count, const int* indices, const COLORREF* values);
// A brush of a system colour that callers borrow and never delete (a stock
// object when one has the colour); null for an index out of range.
HBRUSH GetSysColorBrush(int index);
// Default WM_CTLCOLOR handling: the window-colour brush.
HBRUSH GetDefaultCtlColorBrush(HDC hdc);

// ---- Clipboard -----------------------------------------------------------
BOOL OpenClipboard(HWND owner);  // fails while another window has it open
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE block);  // the clipboard takes the block
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);

// ---- Timers (used by scroll-bar auto-repeat) --------------------------------
// WM_TIMER (wParam = id) arrives when the queue is empty, no input waits and
// the timer is due by the platform clock (GetTickCount).
UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs, void* reserved);
BOOL KillTimer(HWND hwnd, UINT id);
DWORD GetTickCount();  // milliseconds of the platform clock

// ---- Desktop ----------------------------------------------------------------
// The platform's screen: size set once by the front end (default 1024 x 768).
void InitDesktop(int16_t width, int16_t height);
HWND GetDesktopWindow();
