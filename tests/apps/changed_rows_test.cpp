// The frame shown is brought up to the screen from the damage: moves
// replayed, drawn rectangles compared, changed rows close together sent as
// one band.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "changed_rows.h"

namespace {

constexpr int kWidth = 6, kHeight = 12, kPitch = 8;  // the shown frame's rows are wider apart than the screen's

struct Case {
    const char* what;
    // A change outside every drawn rectangle must go unnoticed: the damage is trusted, the rest of
    // the screen is not compared.
    std::vector<std::pair<int, int>> changed;  // (x, y) where the screen differs after the moves
    std::vector<ScreenRect> drawn;
    std::vector<ScreenMove> moves;
    // Changed rows share a band when fewer unchanged rows than this lie between them. Rows 1 and 4
    // have two between: a gap of 3 gives {1, 5}, a gap of 2 gives {1, 2} and {4, 5}.
    int joinGap;
    // Expected (top, bottom) pairs, the bottom row excluded, from top to bottom.
    std::vector<std::pair<int, int>> bands;
};

bool Inside(const std::vector<ScreenRect>& rects, int x, int y) {
    for (const ScreenRect& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

TEST(ChangedRows, TheFrameShownIsBroughtUpWhereTheDamageSays) {
    const ScreenRect all{0, 0, kWidth, kHeight};
    // Rows 4 to 9 go up by two and land on rows 2 to 7, so a move alone yields the band {2, 8}.
    const ScreenMove up2{{0, 4, kWidth, 10}, 0, -2, {{0, 2, kWidth, 8}}};
    const Case cases[] = {
        {"nothing drawn", {{5, 2}}, {}, {}, 1, {}},
        {"drawn but unchanged", {}, {all}, {}, 1, {}},
        {"a change beside the drawn columns", {{1, 3}, {5, 3}, {5, 6}}, {{0, 0, 3, kHeight}}, {}, 1, {{3, 4}}},
        {"the last pixel of a row", {{5, 9}}, {all}, {}, 1, {{9, 10}}},
        {"neighbours in one band", {{0, 3}, {0, 4}, {2, 5}}, {all}, {}, 1, {{3, 6}}},
        {"a gap under the join's", {{0, 1}, {0, 4}}, {all}, {}, 3, {{1, 5}}},
        {"a gap of the join's", {{0, 1}, {0, 4}}, {all}, {}, 2, {{1, 2}, {4, 5}}},
        {"a rectangle past the screen", {{5, 11}}, {{4, 10, kWidth + 9, kHeight + 40}}, {}, 1, {{11, 12}}},
        {"a move alone", {}, {}, {up2}, 1, {{2, 8}}},
        {"a move and a change below it", {{3, 11}}, {{0, 10, kWidth, kHeight}}, {up2}, 1, {{2, 8}, {11, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pixel gets a value of its own, the two spare ones at the end of a row included, so
        // a copy from the wrong place is noticed.
        std::vector<uint32_t> shown(size_t(kPitch * kHeight), 0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kPitch; ++x) shown[size_t(y * kPitch + x)] = uint32_t(1000 * y + x);
        // The screen is the frame shown with the moves made, then the changes.
        std::vector<uint32_t> moved(size_t(kWidth * kHeight));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Mirrors up2, the one move in the table: row 2 takes row 4, so its pixel at x = 3
                // becomes 4003. Another move in a case needs this line changed too.
                const int from = c.moves.empty() || y < 2 || y >= 8 ? y : y + 2;
                moved[size_t(y * kWidth + x)] = uint32_t(1000 * from + x);
            }
        std::vector<uint32_t> screen = moved;
        // Within the screen's width no pixel starts as 7: row 0 holds 0 to 5 and row 1 begins at
        // 1000.
        for (auto [x, y] : c.changed) screen[size_t(y * kWidth + x)] = 7;
        ScreenDamage damage;
        damage.drawn = c.drawn;
        damage.moves = c.moves;
        const std::vector<RowBand> bands = BringUpToScreen(ScreenView{kWidth, kHeight, screen.data()},
                                                           FramePixels{shown.data(), kPitch, kWidth, kHeight}, damage,
                                                           c.joinGap);
        std::vector<std::pair<int, int>> got;
        for (const RowBand& b : bands) got.emplace_back(b.top, b.bottom);
        EXPECT_EQ(got, c.bands);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const size_t at = size_t(y * kWidth + x);
                // Outside the drawn rectangles the frame must hold the moved picture, even where
                // the screen differs.
                const uint32_t want = Inside(c.drawn, x, y) ? screen[at] : moved[at];
                EXPECT_EQ(shown[size_t(y * kPitch + x)], want) << x << ", " << y;
            }
            // Column 6 is the first spare pixel of the row; it would change if a copy ran on past
            // the screen's width.
            EXPECT_EQ(shown[size_t(y * kPitch + kWidth)], uint32_t(1000 * y + kWidth)) << "past the row, row " << y;
        }
    }
}

}  // namespace
