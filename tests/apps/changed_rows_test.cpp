// The frame's changed rows are looked for in the rows drawn on only, and
// changed rows close together go as one band.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "changed_rows.h"

namespace {

constexpr int kWidth = 3, kHeight = 12, kPitch = 5;  // the shown frame's rows are wider apart than the screen's

struct Case {
    const char* what;
    std::vector<int> changed;  // rows of the screen that differ from the frame shown
    std::vector<ScreenRows> drawn;
    int joinGap;
    std::vector<std::pair<int, int>> bands;
};

TEST(ChangedRows, OnlyDrawnRowsThatChangedAreCopiedAndSent) {
    const Case cases[] = {
        {"nothing drawn", {2, 5}, {}, 1, {}},
        {"drawn but unchanged", {}, {{0, kHeight}}, 1, {}},
        {"a changed row outside the drawn ones", {2, 9}, {{8, 11}}, 1, {{9, 10}}},
        {"neighbours in one band", {3, 4, 5}, {{0, kHeight}}, 1, {{3, 6}}},
        {"a gap under the join's", {1, 4}, {{0, kHeight}}, 3, {{1, 5}}},
        {"a gap of the join's", {1, 4}, {{0, kHeight}}, 2, {{1, 2}, {4, 5}}},
        {"two spans", {0, 7, 11}, {{0, 1}, {6, 8}, {10, kHeight}}, 1, {{0, 1}, {7, 8}, {11, 12}}},
        {"a span past the frame", {11}, {{10, kHeight + 40}}, 1, {{11, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> screen(size_t(kWidth * kHeight), 7), shown(size_t(kPitch * kHeight), 7);
        for (int y : c.changed) screen[size_t(y * kWidth + kWidth - 1)] = 9;  // the last pixel only: whole rows compared
        const ScreenView view{kWidth, kHeight, screen.data()};
        const std::vector<RowBand> bands =
            CopyChangedRows(view, ShownFrame{shown.data(), kPitch, kWidth, kHeight}, c.drawn, c.joinGap);
        std::vector<std::pair<int, int>> got;
        for (const RowBand& b : bands) got.emplace_back(b.top, b.bottom);
        EXPECT_EQ(got, c.bands);
        for (int y = 0; y < kHeight; ++y) {
            const bool drawn = std::any_of(c.drawn.begin(), c.drawn.end(),
                                           [y](const ScreenRows& r) { return y >= r.top && y < r.bottom; });
            const uint32_t want = drawn ? screen[size_t(y * kWidth + kWidth - 1)] : 7;
            EXPECT_EQ(shown[size_t(y * kPitch + kWidth - 1)], want) << "row " << y;
            EXPECT_EQ(shown[size_t(y * kPitch + kWidth)], 7u) << "past the row's width, row " << y;
        }
    }
}

}  // namespace
