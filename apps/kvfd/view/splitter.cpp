/*
 * A child window that paints a raised bar and, while dragged, tells the handler the top edge
 * wanted in parent coordinates; it does not move itself. Button down notes the grab point and
 * captures the mouse, and moves count only under that capture.
 */
#include "splitter.h"

#include <utility>

#include "viewer_window.h"

namespace {

constexpr const char* kClassName = "KvFdSplitter";

// Signed, since a captured pointer above the bar gives a negative y: 0xFFFD is -3.
int16_t SignedY(LPARAM lParam) { return int16_t(HIWORD(lParam)); }

}  // namespace

Splitter::~Splitter() {
    OwnedWindows<Splitter>::Destroy(window_);
}

bool Splitter::Create(HWND parent, MoveHandler moved) {
    moved_ = std::move(moved);
    window_ = OwnedWindows<Splitter>::Create(this, kClassName, HBRUSH(COLOR_BTNFACE + 1), WS_CHILD,
                                             RECT{0, 0, 1, kThickness}, parent);
    return window_ != 0;
}

// Face colour between a light and a shadow line, as a raised bar.
void Splitter::Paint() {
    const WindowPaint paint(window_);
    const RECT& client = paint.Client();
    const std::pair<int16_t, int> lines[] = {{int16_t(0), COLOR_WINDOW},
                                             {int16_t(client.bottom - 1), COLOR_BTNSHADOW}};
    for (const auto& [y, colour] : lines)
        FillSolid(paint.Dc(), RECT{0, y, client.right, int16_t(y + 1)}, GetSysColor(colour));
}

bool Splitter::Handle(HWND hwnd, UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
    result = 0;
    switch (msg) {
    case WM_LBUTTONDOWN:
        grabY_ = SignedY(lParam);
        SetCapture(hwnd);
        return true;
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd && moved_) {
            RECT place;
            GetWindowRect(hwnd, &place);
            // Becomes the parent's client origin negated: with the parent at 100 and the bar at
            // 400 on screen, grabbed at 2 and the pointer now at 7, the handler gets 400 - 100 + 7
            // - 2 = 305.
            POINT origin{0, 0};
            ScreenToClient(GetParent(hwnd), &origin);
            moved_(int16_t(place.top + origin.y + SignedY(lParam) - grabY_));
        }
        return true;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd) ReleaseCapture();
        return true;
    default: return false;
    }
}
