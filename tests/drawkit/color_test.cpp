/*
 * Pins down which HostColor values ResolveColor turns into current system colours (0x80000000
 * through 0x80000012) and which it hands back unchanged; two of the tests rewrite the system
 * palette, so the fixture resets it after each test.
 */
#include <gtest/gtest.h>

#include "drawkit/color.h"
#include "kv16/testing.h"
#include "kv16/user.h"

namespace {

class ResolveColorTest : public ::testing::Test {
protected:
    void TearDown() override { ResetSysColors(); }
};

struct ColorCase {
    HostColor value;
    int sysIndex;  // -1: the value comes back unchanged
};

TEST_F(ResolveColorTest, SystemReferencesAndPlainValues) {
    const ColorCase cases[] = {
        {0x80000000, COLOR_SCROLLBAR},  // index 0 is a colour, not black
        {0x80000005, COLOR_WINDOW},
        {0x8000000F, COLOR_BTNFACE},
        {0x80000010, COLOR_BTNSHADOW},
        {0x80000012, COLOR_BTNTEXT},
        {0x80000013, -1},  // the range ends at 18
        {0x80000014, -1},
        {0x80010005, -1},  // high word not exactly 0x8000
        {0x00008000, -1},  // low word 0 but no high word
        {0x000000FF, -1},
        {0x00000000, -1},
        {0x8000FFFF, -1},
    };
    for (const ColorCase& c : cases) {
        // Asking GetSysColor for the expected colour keeps the table valid whatever the scheme is.
        const COLORREF want = c.sysIndex < 0 ? c.value : GetSysColor(c.sysIndex);
        EXPECT_EQ(ResolveColor(c.value), want) << std::hex << c.value;
    }
}

TEST_F(ResolveColorTest, EveryIndexUpToEighteenFollowsTheSystem) {
    for (int n = 0; n <= 18; ++n) {
        // Red grows by 13 per index, from 1 up to 235 at n = 18, so it fits a byte and no two
        // indexes are given the same colour.
        const COLORREF distinct = RGB(BYTE(n * 13 + 1), BYTE(200 - n), BYTE(n * 7 + 3));
        SetSysColors(1, &n, &distinct);
        EXPECT_EQ(ResolveColor(0x80000000u + DWORD(n)), distinct) << n;
    }
}

TEST_F(ResolveColorTest, ChangedSchemeShowsAtTheNextCall) {
    const COLORREF before = ResolveColor(0x8000000F);
    EXPECT_EQ(before, GetSysColor(COLOR_BTNFACE));
    const int index = COLOR_BTNFACE;
    // Flipping all 24 colour bits guarantees a different value, so a result remembered from the
    // first call would fail.
    const COLORREF changed = before ^ 0x00FFFFFF;
    SetSysColors(1, &index, &changed);
    EXPECT_EQ(ResolveColor(0x8000000F), changed);
}

}  // namespace
