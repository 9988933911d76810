// What the screen says changed since the last look: replaying its moves on
// the frame last shown and copying its drawn rectangles gives the screen,
// and what nothing touched is left out.
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "gdi_fixture.h"
#include "region.h"

namespace {

constexpr int kWidth = 300, kHeight = 200;

// A front end's frame kept from the damage alone.
class DamageFrame {
public:
    DamageFrame() { Take(); }
    // The number of pixels it copied.
    size_t Take() {
        const ScreenView screen = GetScreen();
        const ScreenDamage damage = TakeScreenDamage();
        if (damage.whole || pixels_.size() != size_t(screen.width) * size_t(screen.height)) {
            pixels_.assign(screen.pixels, screen.pixels + size_t(screen.width) * size_t(screen.height));
            width_ = screen.width;
            return pixels_.size();
        }
        for (const ScreenMove& move : damage.moves)
            ReplayScreenMove({pixels_.data(), size_t(width_), width_, screen.height}, move);
        size_t copied = 0;
        for (const ScreenRect& r : damage.drawn)
            for (int y = r.top; y < r.bottom; ++y) {
                std::copy(screen.pixels + size_t(y) * size_t(width_) + r.left,
                          screen.pixels + size_t(y) * size_t(width_) + r.right, pixels_.begin() + y * width_ + r.left);
                copied += size_t(r.right - r.left);
            }
        return copied;
    }
    bool MatchesTheScreen() const {
        const ScreenView screen = GetScreen();
        return std::equal(pixels_.begin(), pixels_.end(), screen.pixels);
    }

private:
    std::vector<uint32_t> pixels_;
    int width_ = 0;
};

class ScreenDamageTest : public GdiTest {
protected:
    static void Fill(const RECT& r, COLORREF color) {
        HDC dc = DisplayDC(0, 0, {0, 0, kWidth, kHeight});
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        kv16::DeleteDisplayDC(dc);
    }
    static void Plot(int x, int y, COLORREF color) {
        HDC dc = DisplayDC(0, 0, {0, 0, kWidth, kHeight});
        SetPixel(dc, int16_t(x), int16_t(y), color);
        kv16::DeleteDisplayDC(dc);
    }
};

TEST_F(ScreenDamageTest, ANewScreenComesWholeOnce) {
    kv16::EnsureScreen(kWidth, kHeight);
    EXPECT_TRUE(TakeScreenDamage().whole);
    const ScreenDamage next = TakeScreenDamage();
    EXPECT_FALSE(next.whole);
    EXPECT_TRUE(next.drawn.empty());
    EXPECT_TRUE(next.moves.empty());
}

TEST_F(ScreenDamageTest, OnlyWhatWasTouchedIsTold) {
    kv16::EnsureScreen(kWidth, kHeight);
    DamageFrame frame;
    Fill({100, 50, 110, 60}, RGB(1, 2, 3));
    EXPECT_LE(frame.Take(), size_t(10 + 2 * (kWidth + 63) / 64) * 10) << "the fill and the blocks at its ends";
    EXPECT_TRUE(frame.MatchesTheScreen());
    // Moved pixels nobody drew on are told as the move alone.
    kv16::MoveScreenPixels({0, 20, kWidth, 120}, 0, -10, kv16::Region({0, 0, kWidth, kHeight}));
    const ScreenDamage moved = TakeScreenDamage();
    ASSERT_EQ(moved.moves.size(), 1u);
    EXPECT_TRUE(moved.drawn.empty());
    EXPECT_EQ(moved.moves[0].to.size(), 1u);
}

// Fills, pixels and moves (through clips of one piece and of several) in a
// fixed pseudo-random order, looked at after a few of them and after long
// runs of moves.
TEST_F(ScreenDamageTest, AFrameKeptFromTheDamageIsTheScreen) {
    kv16::EnsureScreen(kWidth, kHeight);
    DamageFrame frame;
    std::mt19937 random(20261225);
    auto below = [&random](int n) { return int(random() % uint32_t(n)); };
    for (int step = 0; step < 400; ++step) {
        switch (below(4)) {
        case 0: {
            const int x = below(kWidth), y = below(kHeight);
            Fill({int16_t(x), int16_t(y), int16_t(x + 1 + below(80)), int16_t(y + 1 + below(40))},
                 RGB(below(256), below(256), below(256)));
            break;
        }
        case 1: Plot(below(kWidth), below(kHeight), RGB(below(256), 7, 9)); break;
        default: {
            const int x = below(kWidth / 2), y = below(kHeight / 2);
            const RECT source{int16_t(x), int16_t(y), int16_t(x + 20 + below(150)), int16_t(y + 10 + below(100))};
            kv16::Region clip({0, 0, kWidth, kHeight});
            if (below(2)) clip.Subtract(kv16::IRect{x + 10, y + 5, x + 40, y + 30});  // a window above it
            kv16::MoveScreenPixels(source, int16_t(below(41) - 20), int16_t(below(41) - 20), clip);
            break;
        }
        }
        if (below(step % 50 < 40 ? 3 : 30) != 0) continue;
        frame.Take();
        ASSERT_TRUE(frame.MatchesTheScreen()) << "after step " << step;
    }
}

}  // namespace
