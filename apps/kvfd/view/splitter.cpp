#include "splitter.h"

#include <map>
#include <utility>

#include "kv16/gdi.h"
#include "kv16/user.h"

namespace {

constexpr const char* kClassName = "KvFdSplitter";

std::map<HWND, Splitter*>& Splitters() {
    static std::map<HWND, Splitter*> splitters;
    return splitters;
}

Splitter* creating = nullptr;  // messages before CreateWindow returns

int16_t SignedY(LPARAM lParam) { return int16_t(HIWORD(lParam)); }

}  // namespace

Splitter::~Splitter() {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    Splitters().erase(window_);
}

bool Splitter::Create(HWND parent, MoveHandler moved) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &Splitter::Procedure;
    wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    RegisterClass(&wc);  // fails harmlessly when it exists
    moved_ = std::move(moved);
    creating = this;
    window_ = CreateWindow(kClassName, "", WS_CHILD, 0, 0, 1, kThickness, parent, 0, 0, nullptr);
    creating = nullptr;
    if (window_) Splitters()[window_] = this;
    return window_ != 0;
}

// Face colour between a light and a shadow line, as a raised bar.
void Splitter::Paint() {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(window_, &ps);
    RECT client;
    GetClientRect(window_, &client);
    const std::pair<int16_t, int> lines[] = {{int16_t(0), COLOR_WINDOW},
                                             {int16_t(client.bottom - 1), COLOR_BTNSHADOW}};
    for (const auto& [y, colour] : lines) {
        const HBRUSH brush = CreateSolidBrush(GetSysColor(colour));
        const RECT line{0, y, client.right, int16_t(y + 1)};
        FillRect(dc, &line, brush);
        DeleteObject(brush);
    }
    EndPaint(window_, &ps);
}

LRESULT Splitter::Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto it = Splitters().find(hwnd);
    Splitter* bar = it != Splitters().end() ? it->second : creating;
    if (!bar) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT:
        bar->window_ = hwnd;
        bar->Paint();
        return 0;
    case WM_LBUTTONDOWN:
        bar->grabY_ = SignedY(lParam);
        SetCapture(hwnd);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd && bar->moved_) {
            RECT place;
            GetWindowRect(hwnd, &place);
            POINT origin{0, 0};
            ScreenToClient(GetParent(hwnd), &origin);
            bar->moved_(int16_t(place.top + origin.y + SignedY(lParam) - bar->grabY_));
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_NCDESTROY:
        Splitters().erase(hwnd);
        if (bar->window_ == hwnd) bar->window_ = 0;
        break;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
