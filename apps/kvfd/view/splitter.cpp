#include "splitter.h"

#include <utility>

#include "viewer_window.h"

namespace {

constexpr const char* kClassName = "KvFdSplitter";

int16_t SignedY(LPARAM lParam) { return int16_t(HIWORD(lParam)); }

}  // namespace

Splitter::~Splitter() {
    OwnedWindows<Splitter>::Destroy(window_);
}

bool Splitter::Create(HWND parent, MoveHandler moved) {
    moved_ = std::move(moved);
    window_ = OwnedWindows<Splitter>::Create(this, kClassName, &Splitter::Procedure, HBRUSH(COLOR_BTNFACE + 1),
                                             WS_CHILD, RECT{0, 0, 1, kThickness}, parent);
    return window_ != 0;
}

// Face colour between a light and a shadow line, as a raised bar.
void Splitter::Paint() {
    const WindowPaint paint(window_);
    const RECT& client = paint.Client();
    const std::pair<int16_t, int> lines[] = {{int16_t(0), COLOR_WINDOW},
                                             {int16_t(client.bottom - 1), COLOR_BTNSHADOW}};
    for (const auto& [y, colour] : lines) FillSolid(paint.Dc(), RECT{0, y, client.right, int16_t(y + 1)}, GetSysColor(colour));
}

LRESULT Splitter::Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Splitter* bar = OwnedWindows<Splitter>::Of(hwnd);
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
        OwnedWindows<Splitter>::Forget(hwnd);
        if (bar->window_ == hwnd) bar->window_ = 0;
        break;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
