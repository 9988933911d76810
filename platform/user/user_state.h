// State shared by the USER source files: the window tree, and the small
// internal entry points the files call across each other.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "kv16/screen.h"
#include "kv16/user.h"
#include "region.h"
#include "window_dc.h"

namespace kv16::user {

struct WindowClass {
    std::string name;
    WNDCLASS wc{};
};

struct ScrollBarState {
    int16_t minPos = 0, maxPos = 100, pos = 0;
};

struct Window {
    HWND handle = 0;
    std::shared_ptr<const WindowClass> cls;
    WNDPROC proc = nullptr;  // null: the class's
    HWND parent = 0;  // the desktop for top-level windows
    HWND owner = 0;   // what GetParent reports for top-level windows
    std::vector<HWND> children;  // bottom to top: later siblings lie above
    DWORD style = 0;
    IRect rect;  // in the parent's client coordinates (screen for top-level)
    std::string text;
    std::vector<uint8_t> extra;
    int16_t id = 0;
    HINSTANCE instance = 0;
    Region update;  // client coordinates
    bool erase = false;
    bool nonClientDirty = false;
    unsigned paintsBegun = 0;
    ScrollBarState bars[2];  // SB_HORZ, SB_VERT
    bool destroying = false;
};

// ---- windows.cpp ---------------------------------------------------------------
Window* Find(HWND hwnd);  // null when not a live window
Window& DesktopWindow();
bool IsTopLevel(const Window& w);
bool IsDescendant(HWND hwnd, HWND ancestor);  // true for hwnd == ancestor too
bool IsShown(const Window& w);                // visible with all its ancestors
// Every live window, parents before children, lower before upper siblings.
std::vector<HWND> WindowsInPaintOrder();
void ResetWindows();
Window& NewWindow();          // registered under a fresh handle
void EraseWindow(HWND hwnd);  // unlinked from its parent and forgotten
void DesktopSize(int16_t* width, int16_t* height);  // desktop.cpp
const WindowClass* FindClass(const char* name);
std::shared_ptr<const WindowClass> ClassPointer(const char* name);
void ResetClasses();

// ---- nonclient.cpp -------------------------------------------------------------
// Layout of one window in window coordinates ((0, 0) = top left of the frame).
struct FrameLayout {
    IRect window, client, caption;
    int border = 0;
    bool hasV = false, hasH = false;
    IRect vbar, hbar, corner;
};
FrameLayout ComputeLayout(const Window& w);
IRect WindowScreenRect(const Window& w);
IRect ClientScreenRect(const Window& w);
void DrawNonClient(HWND hwnd);  // border, caption and scroll bars, now
void FlushNonClient(HWND hwnd); // draws it if marked dirty
void FillSolid(HDC hdc, const IRect& r, COLORREF color);
constexpr int kCaptionHeight = 20;
constexpr int kScrollBarSize = 17;
int HitTest(const Window& w, int screenX, int screenY);

// ---- scrollbars.cpp ------------------------------------------------------------
void DrawScrollBar(HWND hwnd, int bar);
struct ScrollBarParts {  // along the bar's axis, window coordinates
    int start = 0, end = 0;          // the whole bar
    int trackStart = 0, trackEnd = 0;
    bool hasThumb = false;
    int thumbStart = 0;
};
ScrollBarParts ComputeScrollBarParts(const Window& w, int bar, int16_t pos);
void BeginScrollTracking(HWND hwnd, int hitCode, POINT screenPt);
void TrackScrollMove(HWND hwnd, POINT screenPt);
void EndScrollTracking(HWND hwnd, POINT screenPt);
void ScrollTrackingTimer(HWND hwnd);
void CancelScrollTracking(HWND hwnd);  // the window goes away
bool ScrollTrackingThumb(HWND hwnd, int bar, int16_t* pos);  // thumb drawn while dragged
void ResetScrollTracking();
constexpr UINT WM_SYSTIMER = 0x0118;  // internal timer of the scroll-bar auto-repeat
constexpr UINT kScrollTimerId = 0xFFFE;

// ---- caption_drag.cpp ------------------------------------------------------------
void BeginCaptionDrag(HWND hwnd, POINT screenPt);
void TrackCaptionDrag(HWND hwnd, POINT screenPt);
void EndCaptionDrag(HWND hwnd, POINT screenPt);
void CancelCaptionDrag(HWND hwnd);  // the window goes away
void ResetCaptionDrag();

// ---- paint.cpp -----------------------------------------------------------------
// Adds a screen area to the update region of every shown window it touches
// (except `exclude` and its descendants): what lay under a window that moved.
void InvalidateScreenArea(const IRect& screenArea, HWND exclude);
void InvalidateWhole(HWND hwnd, bool erase);  // client + non-client
HDC CreateWindowDC(HWND hwnd);                 // whole-window DC
void EnsureDesktopScreen();

// ---- message_queue.cpp ---------------------------------------------------------
void PostInput(const MSG& msg);
void PostAtFront(const MSG& msg);
void DropMessagesFor(HWND hwnd);
void ResetQueue();
DWORD PlatformTicks();
void WaitUntilTicks(DWORD when);  // sleeps, or jumps the virtual clock
void ResetClock();

// ---- timers.cpp ----------------------------------------------------------------
UINT SetTimerInternal(HWND hwnd, UINT id, UINT elapseMs, bool system);
bool KillTimerInternal(HWND hwnd, UINT id, bool system);
// Takes the first due timer (due at or before `limit`); false when none.
bool TakeDueTimer(MSG* out, HWND filter, UINT minMsg, UINT maxMsg, DWORD limit, bool remove);
bool NextTimerDue(DWORD* when);
void KillTimersOf(HWND hwnd);
void ResetTimers();

// ---- focus_capture.cpp ---------------------------------------------------------
void ForgetFocusAndCapture(HWND hwnd);  // the window goes away
void ActivateAfterDestroy(HWND destroyed);
void ResetFocusAndCapture();

// ---- keyboard.cpp --------------------------------------------------------------
void NoteKeyMessage(const MSG& msg);  // a key message leaves the queue
bool AsyncKeyDown(UINT vk);           // as the input stream stands
void SetAsyncKey(UINT vk, bool down);
void ResetKeyboard();
constexpr BYTE kTypedTextScanCode = 0xFF;  // key down whose WM_CHAR comes on its own

// ---- input.cpp -----------------------------------------------------------------
bool PullInputEvent();  // one event from the scripted FIFO or the source
bool InputPending();
bool CallIdleHook();
void ForgetInputWindow(HWND hwnd);
void ResetInput();

// ---- syscolors.cpp / clipboard.cpp / beep.cpp ---------------------------------
void ResetColors();
void ResetClipboard();
void ResetBeeps();
HBRUSH BrushForBackground(HBRUSH classBrush, bool* temporary);

}  // namespace kv16::user
