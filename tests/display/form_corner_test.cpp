// A rounded frame leaves its corner pixels to the colour around the control:
// the form's, whatever the scheme makes it.
#include "display_fixture.h"
#include "kv16/testing.h"

namespace {

using namespace displaytest;
using FormCorner = DisplayTest;

TEST_F(FormCorner, RoundedCornersShowTheFormsBackColour) {
    constexpr int kWidth = 120, kHeight = 80;
    for (COLORREF face : {GetSysColor(COLOR_BTNFACE), RGB(10, 120, 30)}) {
        const int index = COLOR_BTNFACE;
        SetSysColors(1, &index, &face);
        ASSERT_TRUE(Show("text\n", kWidth, kHeight, {{"BorderStyle", kvhost::Value(2)}}));
        for (const POINT corner : {POINT{0, 0}, POINT{kWidth - 1, 0}, POINT{0, kHeight - 1},
                                   POINT{kWidth - 1, kHeight - 1}})
            EXPECT_EQ(Pixel(corner.x, corner.y), face) << corner.x << "," << corner.y;
        EXPECT_EQ(Pixel(1, 0), kBorder) << "the border starts beside the corner";
        Host().DestroyForm(form_);
        form_ = nullptr;
    }
    ResetSysColors();
}

}  // namespace
