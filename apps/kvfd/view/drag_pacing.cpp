#include "drag_pacing.h"

#include <algorithm>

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

int DragDistanceBeyondEdge(const MSG& msg) {
    if (msg.message != WM_MOUSEMOVE || !msg.hwnd || msg.hwnd != GetCapture()) return 0;
    const int y = int16_t(HIWORD(msg.lParam));
    RECT client;
    GetClientRect(msg.hwnd, &client);
    if (y < 0) return -y;
    return y > client.bottom ? y - client.bottom : 0;
}
