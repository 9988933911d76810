// A clean desktop per test and a window class whose procedure records every
// message it gets; a test may put its own handling in front.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "kv16/gdi.h"
#include "kv16/kernel.h"
#include "kv16/screen.h"
#include "kv16/testing.h"
#include "kv16/user.h"
#include "window_dc.h"

// One call of the window procedure, kept by value so that a test can still read it after the
// window is gone.
struct LoggedMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

class UserTest : public ::testing::Test {
protected:
    // Returns true when it handled the message (result in *result).
    using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT* result)>;

    // The log and the handler are static and outlive a test object, so both are emptied here. The
    // class "Rec" is registered last, after the reset, on a fresh desktop.
    void SetUp() override {
        ResetUser();
        kv16::ResetGdi();
        InitDesktop(640, 480);
        log().clear();
        handler() = nullptr;
        Register("Rec", 0, HBRUSH(COLOR_WINDOW + 1));
    }
    // Handlers often capture locals of the test body by reference, and those are gone by now.
    // Dropping the handler before ResetUser means that messages sent during the reset cannot run
    // it.
    void TearDown() override {
        handler() = nullptr;
        ResetUser();
    }

    // Static because RecordingProc is a plain callback without a fixture pointer.
    static std::vector<LoggedMessage>& log() {
        static std::vector<LoggedMessage> l;
        return l;
    }
    static Handler& handler() {
        static Handler h;
        return h;
    }
    // Logs before the handler runs, so handled messages are recorded too. When the handler returns
    // false its result is ignored and DefWindowProc still runs, which lets a handler merely
    // observe.
    static LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        log().push_back({hwnd, msg, wParam, lParam});
        LRESULT result = 0;
        if (handler() && handler()(hwnd, msg, wParam, lParam, &result)) return result;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    // ASSERT_TRUE leaves just this function on failure; the calling test goes on.
    static void Register(const char* name, UINT style, HBRUSH background, int16_t extra = 0) {
        WNDCLASS wc{style, &RecordingProc, 0, extra, 0, 0, 0, background, nullptr, name};
        ASSERT_TRUE(RegisterClass(&wc));
    }

    // Messages of one kind (or all when msg is 0) that a window got, in order.
    static std::vector<LoggedMessage> Got(HWND hwnd, UINT msg = 0) {
        // A copy, so messages logged later do not change it. A zero hwnd matches any window.
        std::vector<LoggedMessage> out;
        for (const LoggedMessage& m : log())
            if ((!hwnd || m.hwnd == hwnd) && (!msg || m.msg == msg)) out.push_back(m);
        return out;
    }
    static std::vector<UINT> Ids(const std::vector<LoggedMessage>& ms) {
        std::vector<UINT> ids;
        for (const LoggedMessage& m : ms) ids.push_back(m.msg);
        return ids;
    }

    static HWND TopLevel(DWORD style = WS_CAPTION | WS_VISIBLE, int16_t x = 10, int16_t y = 10, int16_t w = 300,
                         int16_t h = 200) {
        return CreateWindow("Rec", "Top", style, x, y, w, h, 0, 0, 0, nullptr);
    }
    static HWND Child(HWND parent, DWORD style = WS_VISIBLE, int16_t x = 0, int16_t y = 0, int16_t w = 100,
                      int16_t h = 80, int16_t id = 0) {
        return CreateWindow("Rec", "", WS_CHILD | style, x, y, w, h, parent, HMENU(id), 0, nullptr);
    }
    static void FillClient(HWND hwnd, const RECT& r, COLORREF c) {
        HDC dc = GetDC(hwnd);
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(hwnd, dc);
    }
    // Reads the screen and not the window, so a window lying on top would supply the colour.
    static COLORREF ClientPixel(HWND hwnd, int16_t x, int16_t y) {
        POINT p{x, y};
        ClientToScreen(hwnd, &p);
        return ScreenPixel(p.x, p.y);
    }
    static void Script(HWND hwnd, InputKind kind, int16_t x, int16_t y, MouseButton b = MouseButton::Left) {
        ScriptMouseAt(hwnd, kind, x, y, b);
    }
};

// The cast restores the sign: a low word of 0xFFF9 (65529) becomes -7.
inline int16_t LoX(LPARAM l) { return int16_t(LOWORD(DWORD(l))); }
inline int16_t HiY(LPARAM l) { return int16_t(HIWORD(DWORD(l))); }

constexpr COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255),
                   kGreen = RGB(0, 255, 0);
