#include "status_bar.h"

#include <map>
#include <utility>

#include "kv16/gdi.h"
#include "kv16/user.h"

namespace {

constexpr const char* kClassName = "KvFdStatusBar";
constexpr UINT kCommandMessage = WM_USER + 1;
constexpr int16_t kMargin = 3, kTextIndent = 4;

std::map<HWND, StatusBar*>& Bars() {
    static std::map<HWND, StatusBar*> bars;
    return bars;
}

StatusBar* creating = nullptr;  // messages before CreateWindow returns

void RegisterStatusClass(WNDPROC proc) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    RegisterClass(&wc);  // fails harmlessly when it exists
}

int16_t SystemFontHeight() {
    const HDC dc = GetDC(0);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    ReleaseDC(0, dc);
    return tm.tmHeight > 0 ? tm.tmHeight : 16;
}

}  // namespace

StatusBar::~StatusBar() {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    Bars().erase(window_);
}

bool StatusBar::Create(HWND parent, CommandHandler handler) {
    RegisterStatusClass(&StatusBar::Procedure);
    handler_ = std::move(handler);
    height_ = int16_t(SystemFontHeight() + 2 * kMargin);
    RECT client;
    GetClientRect(parent, &client);
    creating = this;
    window_ = CreateWindow(kClassName, "", WS_CHILD | WS_VISIBLE, 0, int16_t(client.bottom - height_), client.right,
                           height_, parent, 0, 0, nullptr);
    creating = nullptr;
    if (window_) Bars()[window_] = this;
    return window_ != 0;
}

void StatusBar::SetText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    if (window_) InvalidateRect(window_, nullptr, TRUE16);
}

bool StatusBar::Post(UINT command) const { return window_ && PostMessage(window_, kCommandMessage, command, 0); }

void StatusBar::Paint() {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(window_, &ps);
    RECT client;
    GetClientRect(window_, &client);
    // A shadow line separates the bar from the control above it.
    const HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    const RECT line{0, 0, client.right, 1};
    FillRect(dc, &line, shadow);
    DeleteObject(shadow);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT text{kTextIndent, 1, int16_t(client.right - kTextIndent), client.bottom};
    DrawText(dc, text_.c_str(), int16_t(text_.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    EndPaint(window_, &ps);
}

LRESULT StatusBar::Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto it = Bars().find(hwnd);
    StatusBar* bar = it != Bars().end() ? it->second : creating;
    if (!bar) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT:
        bar->window_ = hwnd;
        bar->Paint();
        return 0;
    case kCommandMessage:
        if (bar->handler_) bar->handler_(wParam);
        return 0;
    case WM_NCDESTROY:
        Bars().erase(hwnd);
        if (bar->window_ == hwnd) bar->window_ = 0;
        break;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
