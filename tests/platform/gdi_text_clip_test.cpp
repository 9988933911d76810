// Text drawn under a clip of one pixel row gives that row exactly as the
// unclipped text has it, whichever row it is: lines far from the clip are
// skipped, but never one whose cell, glyphs, accents or descenders reach it.
#include <functional>
#include <string>

#include "gdi_fixture.h"

namespace {

using TextClip = GdiTest;

constexpr int16_t kWidth = 90, kHeight = 80;
const char* const kFaces[] = {"MS Sans Serif", "Arial"};

using Drawing = std::function<void(HDC)>;

struct Case {
    const char* name;
    Drawing draw;
};

const Case kCases[] = {
    {"three lines from DrawText",
     [](HDC dc) {
         RECT r{2, 14, kWidth, kHeight};
         DrawText(dc, "\xC5gjp|\xC9q\r\nMiddle_y\n\xC7\xD1gy", -1, &r, DT_NOPREFIX);
     }},
    {"a box starting above the surface",
     [](HDC dc) {
         RECT r{0, -9, kWidth, kHeight};
         DrawText(dc, "Top\ngone\nq\xC5y", -1, &r, DT_NOPREFIX);
     }},
    {"a vertically centred line",
     [](HDC dc) {
         RECT r{4, 20, kWidth, 60};
         DrawText(dc, "\xC5jgQ&u", -1, &r, DT_SINGLELINE | DT_VCENTER);
     }},
    {"TextOut rows",
     [](HDC dc) {
         for (int16_t y : {int16_t(-5), int16_t(30), int16_t(44), int16_t(70)}) TextOut(dc, 3, y, "\xC5gyp|_", -1);
     }},
};

void Draw(const TextCanvas& canvas, const Drawing& draw) {
    SetBkColor(canvas.dc(), RGB(0, 160, 0));  // the opaque cells show too
    SetTextColor(canvas.dc(), RGB(20, 0, 120));
    draw(canvas.dc());
}

TEST_F(TextClip, EveryRowUnderAOneRowClipIsTheUnclippedRow) {
    for (const char* face : kFaces)
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(face) + ": " + c.name);
            TextCanvas whole(kWidth, kHeight, face, -13);
            Draw(whole, c.draw);
            bool inked = false;
            for (int y = 0; y < kHeight; ++y) {
                TextCanvas clipped(kWidth, kHeight, face, -13);
                HRGN row = CreateRectRgn(0, int16_t(y), kWidth, int16_t(y + 1));
                SelectClipRgn(clipped.dc(), row);
                DeleteObject(row);
                Draw(clipped, c.draw);
                SelectClipRgn(clipped.dc(), 0);
                for (int other = 0; other < kHeight; ++other) {
                    SCOPED_TRACE("clip row " + std::to_string(y) + ", row " + std::to_string(other));
                    if (other == y) {
                        for (int x = 0; x < kWidth; ++x) ASSERT_EQ(clipped.At(x, y), whole.At(x, y)) << "x " << x;
                    } else {
                        ASSERT_EQ(clipped.Row(other, kWhite), std::string(size_t(kWidth), '#'));
                    }
                }
                inked = inked || whole.Row(y, kWhite) != std::string(size_t(kWidth), '#');
            }
            EXPECT_TRUE(inked);  // the case drew something on the surface
        }
}

}  // namespace
