// The screen: one surface that every display DC paints on.
#include <algorithm>
#include <cstring>
#include <vector>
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
    std::vector<uint8_t> drawnRows;  // one flag a row: drawn on since the front end last took them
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
        s.drawnRows.assign(size_t(kDefaultHeight), 1);
        s.created = true;
    }
    return s.surface;
}

void MarkScreenRowsDrawn(int top, int bottom) {
    std::vector<uint8_t>& rows = S().drawnRows;
    top = std::max(top, 0);
    bottom = std::min(bottom, int(rows.size()));
    if (top < bottom) std::memset(rows.data() + top, 1, size_t(bottom - top));
}

}  // namespace kv16::gdi

using namespace kv16::gdi;

namespace kv16 {

void EnsureScreen(int16_t width, int16_t height) {
    ScreenState& s = S();
    if (s.created && s.surface.width == width && s.surface.height == height) return;
    if (width <= 0 || height <= 0) return;
    s.surface = Surface(width, height, false, 0);
    s.drawnRows.assign(size_t(height), 1);
    s.created = true;
    NotifyScreenChanged();
}

// Pixels whose destination lies outside `clip` stay as they are.
void MoveScreenPixels(const RECT& source, int16_t dx, int16_t dy, const Region& clip) {
    Surface& screen = ScreenSurface();
    IRect src = Intersect(ToIRect(source), screen.Bounds());
    if (src.Empty()) return;
    IRect dest{src.left + dx, src.top + dy, src.right + dx, src.bottom + dy};
    Region target = clip;
    target.IntersectWith(dest);
    target.IntersectWith(screen.Bounds());
    const std::vector<IRect>& pieces = target.Rects();
    for (const IRect& r : pieces) MarkScreenRowsDrawn(r.top, r.bottom);
    if (pieces.size() == 1) {
        // One rectangle moves in place: rows in the order that reads each
        // before it is written over (memmove takes care of a row's overlap).
        const IRect& r = pieces.front();
        const size_t bytes = size_t(r.right - r.left) * sizeof(uint32_t);
        for (int i = 0; i < r.bottom - r.top; ++i) {
            const int y = dy > 0 ? r.bottom - 1 - i : r.top + i;
            std::memmove(screen.Row(y) + r.left, screen.Row(y - dy) + (r.left - dx), bytes);
        }
    } else if (!pieces.empty()) {
        // Else the source is copied first, into a buffer kept from the last move.
        static std::vector<uint32_t> copy;
        const size_t width = size_t(src.right - src.left);
        copy.resize(width * size_t(src.bottom - src.top));
        for (int y = src.top; y < src.bottom; ++y)
            std::memcpy(copy.data() + size_t(y - src.top) * width, screen.Row(y) + src.left, width * sizeof(uint32_t));
        for (const IRect& r : pieces)
            for (int y = r.top; y < r.bottom; ++y) {
                const uint32_t* from = copy.data() + size_t(y - dy - src.top) * width + size_t(r.left - dx - src.left);
                std::memcpy(screen.Row(y) + r.left, from, size_t(r.right - r.left) * sizeof(uint32_t));
            }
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

std::vector<ScreenRows> TakeDrawnScreenRows() {
    ScreenSurface();
    std::vector<uint8_t>& rows = S().drawnRows;
    std::vector<ScreenRows> spans;
    const uint8_t* const begin = rows.data();
    const uint8_t* const end = begin + rows.size();
    for (const uint8_t* at = begin; (at = std::find(at, end, uint8_t(1))) != end;) {
        const uint8_t* stop = std::find(at, end, uint8_t(0));
        spans.push_back({int(at - begin), int(stop - begin)});
        at = stop;
    }
    std::fill(rows.begin(), rows.end(), uint8_t(0));
    return spans;
}

COLORREF ScreenPixel(int x, int y) {
    Surface& s = ScreenSurface();
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return CLR_INVALID;
    return ColorOf(s.Row(y)[x]);
}

