// What the viewer's own windows (status bar, splitter, overview strip,
// margin, help screen) share: their class registered on first use, the
// object each window stands for, known from its first message on, a solid
// fill, their paint, and the height of the system font they write in.
#pragma once
#include <map>

#include "kv16/gdi.h"
#include "kv16/user.h"

template <class Owner>
class OwnedWindows {
public:
    // Registers the class (a second time fails harmlessly) and makes the window for `owner`.
    static HWND Create(Owner* owner, const char* className, HBRUSH background, DWORD style, const RECT& at,
                       HWND parent) {
        WNDCLASS wc{};
        wc.lpfnWndProc = &Procedure;
        wc.hbrBackground = background;
        wc.lpszClassName = className;
        RegisterClass(&wc);
        creating_ = owner;
        const HWND window = CreateWindow(className, "", style, at.left, at.top, int16_t(at.right - at.left),
                                         int16_t(at.bottom - at.top), parent, 0, 0, nullptr);
        creating_ = nullptr;
        if (window) Owners()[window] = owner;
        return window;
    }
    // Null for a window of no owner (or one already forgotten).
    static Owner* Of(HWND hwnd) {
        const auto it = Owners().find(hwnd);
        return it != Owners().end() ? it->second : creating_;
    }
    static void Forget(HWND hwnd) { Owners().erase(hwnd); }
    // The owner's window gone with it.
    static void Destroy(HWND hwnd) {
        if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
        Forget(hwnd);
    }
    // The procedure of the owners' windows: WM_PAINT is the owner's Paint(),
    // WM_NCDESTROY forgets the window, the owner's Handle() may answer the
    // rest; the default answers what is left.
    static LRESULT Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        Owner* owner = Of(hwnd);
        if (!owner) return DefWindowProc(hwnd, msg, wParam, lParam);
        LRESULT result = 0;
        if (msg == WM_PAINT) {
            owner->window_ = hwnd;
            owner->Paint();
            return 0;
        }
        if (msg == WM_NCDESTROY) {
            Forget(hwnd);
            if (owner->window_ == hwnd) owner->window_ = 0;
        } else if (owner->Handle(hwnd, msg, wParam, lParam, result)) {
            return result;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }

private:
    // Never destroyed: the host's exit handler may destroy windows after the
    // statics are gone (Xlib ends the process with exit() when the display goes).
    static std::map<HWND, Owner*>& Owners() {
        static auto* owners = new std::map<HWND, Owner*>;
        return *owners;
    }
    static inline Owner* creating_ = nullptr;  // messages before CreateWindow returns
};

inline void FillSolid(HDC dc, const RECT& area, COLORREF colour) {
    const HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

// One WM_PAINT of a window, from BeginPaint to EndPaint, with its client rectangle.
class WindowPaint {
public:
    explicit WindowPaint(HWND window) : window_(window), dc_(BeginPaint(window, &ps_)) {
        GetClientRect(window, &client_);
    }
    ~WindowPaint() { EndPaint(window_, &ps_); }
    WindowPaint(const WindowPaint&) = delete;
    WindowPaint& operator=(const WindowPaint&) = delete;

    HDC Dc() const { return dc_; }
    const RECT& Client() const { return client_; }
    void Fill(COLORREF paper) const { FillSolid(dc_, client_, paper); }
    // Text from here on in `ink`, over what is painted.
    void Ink(COLORREF ink) const {
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, ink);
    }

private:
    HWND window_;
    PAINTSTRUCT ps_{};
    HDC dc_;
    RECT client_{};
};

inline int16_t SystemFontHeight() {
    const HDC dc = GetDC(0);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    ReleaseDC(0, dc);
    return tm.tmHeight > 0 ? tm.tmHeight : 16;
}
