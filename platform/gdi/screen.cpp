// The screen: one surface that every display DC paints on.
#include <algorithm>
#include <cstring>
#include <vector>
#include <functional>
#include <utility>

#include "frontend_state.h"
#include "gdi_surface.h"
#include "screen_damage.h"
#include "window_dc.h"
#include "kv16/screen.h"

namespace kv16::gdi {
namespace {

struct ScreenState {
    Surface surface;
    bool created = false;
    ScreenDamageRecord damage;  // since the front end last took it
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
        s.damage.Reset(kDefaultWidth, kDefaultHeight);
        s.created = true;
    }
    return s.surface;
}

void MarkScreenDrawn(const IRect& r) { S().damage.Drawn(r); }

// Pixels of `pieces` come from them offset by (-dx, -dy), all read before any is written.
void MoveFramePixels(const FramePixels& frame, const IRect& source, int dx, int dy, const std::vector<IRect>& pieces) {
    auto row = [&frame](int y) { return frame.pixels + size_t(y) * frame.pitch; };
    if (pieces.size() == 1) {
        // One rectangle moves in place: rows in the order that reads each
        // before it is written over (memmove takes care of a row's overlap).
        const IRect& r = pieces.front();
        const size_t bytes = size_t(r.right - r.left) * sizeof(uint32_t);
        for (int i = 0; i < r.bottom - r.top; ++i) {
            const int y = dy > 0 ? r.bottom - 1 - i : r.top + i;
            std::memmove(row(y) + r.left, row(y - dy) + (r.left - dx), bytes);
        }
    } else if (!pieces.empty()) {
        // Else the source is copied first, into a buffer kept from the last move.
        static std::vector<uint32_t> copy;
        const size_t width = size_t(source.right - source.left);
        copy.resize(width * size_t(source.bottom - source.top));
        for (int y = source.top; y < source.bottom; ++y)
            std::memcpy(copy.data() + size_t(y - source.top) * width, row(y) + source.left, width * sizeof(uint32_t));
        for (const IRect& r : pieces)
            for (int y = r.top; y < r.bottom; ++y) {
                const uint32_t* from = copy.data() + size_t(y - dy - source.top) * width + size_t(r.left - dx - source.left);
                std::memcpy(row(y) + r.left, from, size_t(r.right - r.left) * sizeof(uint32_t));
            }
    }
}

}  // namespace kv16::gdi

using namespace kv16::gdi;

namespace kv16 {

void EnsureScreen(int16_t width, int16_t height) {
    ScreenState& s = S();
    if (s.created && s.surface.width == width && s.surface.height == height) return;
    if (width <= 0 || height <= 0) return;
    s.surface = Surface(width, height, false, 0);
    s.damage.Reset(width, height);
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
    S().damage.Moved(src, dx, dy, pieces);
    MoveFramePixels({screen.pixels.data(), size_t(screen.width), screen.width, screen.height}, src, dx, dy, pieces);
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

ScreenDamage TakeScreenDamage() {
    ScreenSurface();
    return S().damage.Take();
}

// The move's pieces and source lie on the screen; a smaller frame takes none of it.
void ReplayScreenMove(const FramePixels& frame, const ScreenMove& move) {
    const ScreenRect& s = move.source;
    if (s.left < 0 || s.top < 0 || s.right > frame.width || s.bottom > frame.height) return;
    std::vector<kv16::IRect> pieces;
    for (const ScreenRect& r : move.to) {
        if (r.left < 0 || r.top < 0 || r.right > frame.width || r.bottom > frame.height) return;
        pieces.push_back({r.left, r.top, r.right, r.bottom});
    }
    MoveFramePixels(frame, {s.left, s.top, s.right, s.bottom}, move.dx, move.dy, pieces);
}

COLORREF ScreenPixel(int x, int y) {
    Surface& s = ScreenSurface();
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return CLR_INVALID;
    return ColorOf(s.Row(y)[x]);
}

