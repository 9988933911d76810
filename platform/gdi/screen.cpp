// The screen: one surface that every display DC paints on.
#include <algorithm>
#include <functional>
#include <utility>

#include "frontend_state.h"
#include "gdi_surface.h"
#include "window_dc.h"
#include "kv16/screen.h"

namespace kv16::gdi {
namespace {

struct ScreenState {
    Surface surface;
    bool created = false;
};

ScreenState& S() {
    static ScreenState& s = *new ScreenState;  // never destroyed: a Stop at exit may still use it
    return s;
}

constexpr int kDefaultWidth = 1024, kDefaultHeight = 768;

}  // namespace

Surface& ScreenSurface() {
    ScreenState& s = S();
    if (!s.created) {
        s.surface = Surface(kDefaultWidth, kDefaultHeight, false, 0);
        s.created = true;
    }
    return s.surface;
}

}  // namespace kv16::gdi

using namespace kv16::gdi;

namespace kv16 {

void EnsureScreen(int16_t width, int16_t height) {
    ScreenState& s = S();
    if (s.created && s.surface.width == width && s.surface.height == height) return;
    if (width <= 0 || height <= 0) return;
    s.surface = Surface(width, height, false, 0);
    s.created = true;
    NotifyScreenChanged();
}

// Pixels whose destination lies outside `clip` stay as they are.
void MoveScreenPixels(const RECT& source, int16_t dx, int16_t dy, const Region& clip) {
    Surface& screen = ScreenSurface();
    IRect src = Intersect(ToIRect(source), screen.Bounds());
    if (src.Empty()) return;
    // Copy the source first: source and destination usually overlap.
    Surface copy(src.right - src.left, src.bottom - src.top, false, 0);
    for (int y = src.top; y < src.bottom; ++y)
        std::copy(screen.Row(y) + src.left, screen.Row(y) + src.right, copy.Row(y - src.top));
    IRect dest{src.left + dx, src.top + dy, src.right + dx, src.bottom + dy};
    Region target = clip;
    target.IntersectWith(dest);
    target.IntersectWith(screen.Bounds());
    for (const IRect& r : target.Rects())
        for (int y = r.top; y < r.bottom; ++y) {
            const uint32_t* from = copy.Row(y - dy - src.top) + (r.left - dx - src.left);
            std::copy(from, from + (r.right - r.left), screen.Row(y) + r.left);
        }
    NotifyScreenChanged();
}

void NotifyScreenChanged() {
    if (const auto& changed = Frontend().screenChanged) changed();
}

}  // namespace kv16

ScreenView GetScreen() {
    Surface& s = ScreenSurface();
    return {s.width, s.height, s.pixels.data()};
}

COLORREF ScreenPixel(int x, int y) {
    Surface& s = ScreenSurface();
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return CLR_INVALID;
    return ColorOf(s.Row(y)[x]);
}

