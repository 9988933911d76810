#include "drag_pacing.h"

#include <algorithm>

#include "kv16/screen.h"
#include "kv16/user.h"

namespace {

// Lines a second at the edge, and how many more each pixel beyond it adds.
constexpr uint32_t kLinesPerSecondAtEdge = 6, kLinesPerSecondPerPixel = 2;

}  // namespace

uint32_t DragStepInterval(int distance, uint32_t frameMs) {
    const uint32_t pixels = uint32_t(std::clamp(distance, 1, 10000));
    const uint32_t linesPerSecond = kLinesPerSecondAtEdge + kLinesPerSecondPerPixel * (pixels - 1);
    return std::max(frameMs, 1000 / linesPerSecond);
}

int DragDistanceBeyondEdge(HWND window) {
    if (!window || window != GetCapture()) return 0;
    POINT pointer = GetCursorPosition();
    ScreenToClient(window, &pointer);
    RECT client;
    GetClientRect(window, &client);
    if (pointer.y < 0) return -pointer.y;
    return pointer.y > client.bottom ? pointer.y - client.bottom : 0;
}
