/*
 * Checks text drawing and measuring against each other instead of against stored pictures: a
 * measured width must match the cell that gets painted, and a special format must give the same
 * pixels as plain text placed by hand. Most expected positions are therefore computed from the
 * metrics of the font in use, not written as fixed numbers. Contrasting background colours make
 * the text cell visible where its extent matters. The last tests switch to the built-in font,
 * whose sizes are fixed, and to a monochrome bitmap.
 */
#include <cstring>
#include <set>

#include "gdi_fixture.h"
#include "kv16/testing.h"

namespace {

using Text = GdiTest;
// One line with ampersands taken literally. Tests about the prefix character or line breaks leave
// out the flag concerned.
constexpr UINT kLine = DT_SINGLELINE | DT_NOPREFIX;

TEST_F(Text, CalcRectWidthEqualsExtentAndTheOpaqueCell) {
    TextCanvas c(200, 30, "MS Sans Serif", -13);
    // The rectangle starts empty at (5, 2), so the right and bottom edges that come back can only
    // stem from the text.
    RECT m = c.Measure("Hello, World", {5, 2, 5, 2}, kLine);
    DWORD extent = GetTextExtent(c.dc(), "Hello, World", 12);
    TEXTMETRIC tm = c.Metrics();
    EXPECT_EQ(m.left, 5);
    EXPECT_EQ(m.right - m.left, LOWORD(extent));
    EXPECT_EQ(m.bottom - m.top, tm.tmHeight);
    EXPECT_EQ(HIWORD(extent), tm.tmHeight);

    // Green sets the cell apart from the white canvas. Right and bottom are exclusive: column
    // m.right - 1 is painted, column m.right is not.
    SetBkColor(c.dc(), kGreen);
    EXPECT_EQ(c.Draw("Hello, World", {5, 2, 200, 30}, kLine), tm.tmHeight);
    // The background cell covers exactly the measured width and one line.
    EXPECT_NE(c.At(m.right - 1, 2 + tm.tmHeight - 1), kWhite);
    EXPECT_EQ(c.At(m.right, 2), kWhite);
    EXPECT_EQ(c.At(m.right - 1, 2 + tm.tmHeight), kWhite);
    EXPECT_EQ(c.At(4, 2), kWhite);
}

// Drawing segment after segment from each measured right edge gives the
// same pixels as drawing the whole line.
TEST_F(Text, SegmentsPlacedAtMeasuredEdgesMatchTheWholeLine) {
    // The cuts fall inside words, so rounding or spacing applied across a joint would shift the
    // later pieces. There is no tab in the text, hence DT_EXPANDTABS must change nothing.
    const char* pieces[] = {"The qu", "ick br", "own fox", " jumps"};
    for (UINT tabs : {UINT(0), DT_EXPANDTABS}) {
        SCOPED_TRACE(tabs);
        TextCanvas whole(300, 20, "Arial", -12), parts(300, 20, "Arial", -12);
        whole.Draw("The quick brown fox jumps", {0, 0, 300, 20}, kLine | tabs);
        RECT r{0, 0, 300, 20};
        int sum = 0;
        for (const char* p : pieces) {
            parts.Draw(p, r, kLine | tabs);
            RECT m = parts.Measure(p, r, kLine | tabs);
            sum += m.right - m.left;
            // The next piece starts at the measured edge, so an error of one pixel would carry on
            // through the rest of the line.
            r.left = m.right;
        }
        EXPECT_EQ(sum, LOWORD(GetTextExtent(whole.dc(), "The quick brown fox jumps", -1)));
        EXPECT_EQ(parts.Colours(), whole.Colours());
    }
}

TEST_F(Text, TabStopsEveryKAverageWidthsFromTheRectangleLeft) {
    const struct {
        UINT format;
        int stopChars;
    } cases[] = {
        {DT_SINGLELINE | DT_EXPANDTABS, 8},
        {DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (4 << 8), 4},
        {DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (3 << 8), 3},
        {DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP, 8},  // 0 means 8
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.stopChars);
        TextCanvas tabbed(300, 20, "Courier New", -13), plain(300, 20, "Courier New", -13);
        int ave = tabbed.Metrics().tmAveCharWidth;
        tabbed.Draw("a\tb", {10, 0, 300, 20}, tc.format);
        plain.Draw("a", {10, 0, 300, 20}, kLine);
        // The stop counts from the rectangle's left edge, not the canvas's: with a width of 4 the
        // 'b' starts at 10 + 4 * ave.
        plain.Draw("b", {int16_t(10 + tc.stopChars * ave), 0, 300, 20}, kLine);
        EXPECT_EQ(tabbed.Colours(), plain.Colours());
    }
}

TEST_F(Text, TabPastAStopGoesToTheNextOne) {
    TextCanvas c(300, 20, "Courier New", -13);
    int ave = c.Metrics().tmAveCharWidth;
    UINT f = DT_SINGLELINE | DT_EXPANDTABS;
    // The 'a' fills one column, the tab runs to column 8 and the 'b' ends at 9, all shifted by the
    // left edge of 10.
    EXPECT_EQ(c.Measure("a\tb", {10, 0, 10, 0}, f).right, 10 + 9 * ave);
    // Eight letters end exactly on a stop, and the tab still moves on to 16. Seven letters leave
    // one column, so there the tab ends at 8.
    EXPECT_EQ(c.Measure("abcdefgh\t", {0, 0, 0, 0}, f).right, 16 * ave);
    EXPECT_EQ(c.Measure("abcdefg\t", {0, 0, 0, 0}, f).right, 8 * ave);
    EXPECT_EQ(c.Measure("\t\t", {0, 0, 0, 0}, f).right, 16 * ave);
}

// The high byte is the tab width, so DT_CALCRECT (0x0400) is not seen with
// DT_TABSTOP and a width of 4: the call draws.
TEST_F(Text, WithTabStopTheHighByteIsOnlyTheTabWidth) {
    TextCanvas c(100, 20, "Courier New", -13);
    RECT r{0, 0, 100, 20};
    DrawText(c.dc(), "x", -1, &r, DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | DT_CALCRECT);
    // Measuring would have pulled the right edge in to the width of one character.
    EXPECT_EQ(r.right, 100);
    EXPECT_NE(c.InkColumns(kBlack).first, -1);
}

// DrawTextEx carries the tab width apart, so tabbed text keeps DT_NOPREFIX
// and can be measured with DT_CALCRECT.
TEST_F(Text, DrawTextExTabWidthLeavesPrefixAndCalcRectFlagsAlone) {
    TextCanvas c(300, 20, "Courier New", -13);
    int ave = c.Metrics().tmAveCharWidth;
    // The first field is the structure's own size, the second the tab width in average characters.
    DRAWTEXTPARAMS p{sizeof(DRAWTEXTPARAMS), 4, 0, 0, 0};
    RECT r{10, 0, 10, 0};
    DrawTextEx(c.dc(), "a\t&b", -1, &r, kLine | DT_EXPANDTABS | DT_CALCRECT, &p);
    EXPECT_EQ(r.right, 10 + 6 * ave);  // tab to 4 columns, then '&' and 'b' both shown
    EXPECT_EQ(c.InkColumns(kBlack).first, -1) << "DT_CALCRECT must not draw";
    RECT none{0, 0, 0, 0};
    // Without parameters the tab width falls back to 8.
    DrawTextEx(c.dc(), "\t", -1, &none, kLine | DT_EXPANDTABS | DT_CALCRECT, nullptr);
    EXPECT_EQ(none.right, 8 * ave);
}

TEST_F(Text, WithoutExpandTabsATabIsAGlyph) {
    TextCanvas c(300, 20, "Courier New", -13);
    int ave = c.Metrics().tmAveCharWidth;
    EXPECT_EQ(c.Measure("a\tb", {0, 0, 0, 0}, kLine).right, 3 * ave);
}

TEST_F(Text, AmpersandUnderlinesTheNextCharacter) {
    TextCanvas prefixed(100, 20, "MS Sans Serif", -13), plain(100, 20, "MS Sans Serif", -13);
    // Both canvases show the same word at the same place, so the pixels that differ are the
    // underline alone.
    prefixed.Draw("&File", {0, 0, 100, 20}, DT_SINGLELINE);
    plain.Draw("File", {0, 0, 100, 20}, kLine);
    TEXTMETRIC tm = plain.Metrics();
    int fWidth = LOWORD(GetTextExtent(plain.dc(), "F", 1));
    int underline = tm.tmAscent + 1;
    EXPECT_EQ(plain.Measure("File", {0, 0, 0, 0}, kLine).right,
              prefixed.Measure("&File", {0, 0, 0, 0}, DT_SINGLELINE).right);
    int differing = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            if (prefixed.At(x, y) != plain.At(x, y)) {
                ++differing;
                EXPECT_EQ(y, underline) << x;
                EXPECT_LT(x, fWidth);
            }
    // The loop has confined the differences to one row and to columns below fWidth, so this count
    // proves the line has no gaps.
    EXPECT_EQ(differing, fWidth);  // the whole advance of F, nothing under "ile"
}

TEST_F(Text, DoubleAmpersandAndNoPrefix) {
    TextCanvas a(100, 20, "Arial", -13), b(100, 20, "Arial", -13), c(100, 20, "Arial", -13);
    a.Draw("R&&D", {0, 0, 100, 20}, DT_SINGLELINE);
    b.Draw("R&D", {0, 0, 100, 20}, kLine);
    EXPECT_EQ(a.Colours(), b.Colours());
    // Here the ampersand is a prefix and takes no width, leaving only "RD" to measure.
    RECT withPrefix = c.Measure("R&D", {0, 0, 0, 0}, DT_SINGLELINE);
    RECT literal = c.Measure("R&D", {0, 0, 0, 0}, kLine);
    EXPECT_LT(withPrefix.right, literal.right);
    EXPECT_EQ(literal.right, LOWORD(GetTextExtent(c.dc(), "R&D", 3)));
}

TEST_F(Text, OpaqueAndTransparentBackgrounds) {
    for (int mode : {OPAQUE, TRANSPARENT}) {
        SCOPED_TRACE(mode);
        TextCanvas c(80, 20, "Times New Roman", -14, kBlue);
        SetBkMode(c.dc(), mode);
        SetBkColor(c.dc(), kGreen);
        SetTextColor(c.dc(), kRed);
        c.Draw("Wig", {0, 0, 80, 20}, kLine);
        RECT m = c.Measure("Wig", {0, 0, 0, 0}, kLine);
        TEXTMETRIC tm = c.Metrics();
        std::set<COLORREF> inCell, outside;
        // Sorts the pixels by whether they lie in the text cell, which starts at (0, 0). Inside,
        // the paper is the background colour when opaque and the canvas's blue when transparent;
        // outside, blue must survive in both modes.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 80; ++x) (x < m.right && y < tm.tmHeight ? inCell : outside).insert(c.At(x, y));
        std::set<COLORREF> expected{kRed, mode == OPAQUE ? kGreen : kBlue};
        EXPECT_EQ(inCell, expected);  // monochrome glyphs: no blended colours
        EXPECT_EQ(outside, std::set<COLORREF>{kBlue});
    }
}

TEST_F(Text, ClippedToTheRectangleUnlessNoClip) {
    TextCanvas c(100, 20, "Arial", -13);
    SetBkMode(c.dc(), TRANSPARENT);
    c.Draw("WWWWWWWW", {0, 0, 10, 20}, kLine);
    // The right edge of 10 is exclusive, so column 9 is the last that may carry ink.
    EXPECT_EQ(c.InkColumns(kBlack).second, 9);
    c.Draw("WWWWWWWW", {0, 0, 10, 20}, kLine | DT_NOCLIP);
    EXPECT_GT(c.InkColumns(kBlack).second, 20);
}

TEST_F(Text, AlignmentInTheRectangle) {
    TextCanvas c(100, 40, "Arial", -13);
    SetBkColor(c.dc(), kGreen);
    TEXTMETRIC tm = c.Metrics();
    int w = LOWORD(GetTextExtent(c.dc(), "Mid", 3));
    c.Draw("Mid", {0, 0, 100, 40}, kLine | DT_RIGHT | DT_BOTTOM);
    // The cell ends flush with the right edge, covering columns 100 - w to 99.
    EXPECT_EQ(c.InkColumns(kGreen), std::make_pair(100 - w, 99));
    EXPECT_EQ(c.At(99, 40 - tm.tmHeight), kGreen);
    EXPECT_EQ(c.At(99, 40 - tm.tmHeight - 1), kWhite);
    // The first cell must go, or InkColumns would count its green along with the centred one.
    c.Fill({0, 0, 100, 40}, kWhite);
    c.Draw("Mid", {0, 0, 100, 40}, kLine | DT_CENTER | DT_VCENTER);
    // Integer division puts an odd spare pixel on the right: a width of 25 gives 37 columns before
    // the text and 38 after.
    EXPECT_EQ(c.InkColumns(kGreen).first, (100 - w) / 2);
    EXPECT_EQ(c.At((100 - w) / 2, (40 - tm.tmHeight) / 2), kGreen);
    EXPECT_EQ(c.At((100 - w) / 2, (40 - tm.tmHeight) / 2 - 1), kWhite);
}

TEST_F(Text, LineBreaksOnlyWithoutSingleLine) {
    TextCanvas c(100, 60, "Arial", -13);
    int h = c.Metrics().tmHeight;
    // CR LF counts as one break and a lone LF as another, giving three lines. The width is that of
    // the widest line.
    RECT multi = c.Measure("ab\r\ncd\nefgh", {0, 0, 0, 0}, DT_NOPREFIX);
    EXPECT_EQ(multi.bottom, 3 * h);
    EXPECT_EQ(multi.right, LOWORD(GetTextExtent(c.dc(), "efgh", 4)));
    RECT single = c.Measure("ab\r\ncd", {0, 0, 0, 0}, kLine);
    EXPECT_EQ(single.bottom, h);
    EXPECT_GT(single.right, LOWORD(GetTextExtent(c.dc(), "abcd", 4)));  // CR and LF drawn as glyphs
}

TEST_F(Text, CourierNewMetricsAreMonospace) {
    TextCanvas c(10, 10, "Courier New", -13);
    TEXTMETRIC tm = c.Metrics();
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GT(tm.tmAscent, tm.tmDescent);
    EXPECT_GT(tm.tmDescent, 0);
    // A negative height asks for the character height without internal leading, so whatever the
    // cell has beyond 13 is that leading.
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 13);
    EXPECT_GE(tm.tmExternalLeading, 0);
    EXPECT_GT(tm.tmAveCharWidth, 5);
    EXPECT_EQ(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    // Covers the bytes above 0x7F too, which are negative where char is signed, and those without
    // a character of their own.
    for (int ch = 0x20; ch <= 0xFF; ++ch) {
        char s[2] = {char(ch), 0};
        ASSERT_EQ(LOWORD(GetTextExtent(c.dc(), s, 1)), tm.tmAveCharWidth) << ch;
    }
}

TEST_F(Text, ProportionalFaceAndCellHeight) {
    // A positive height asks for the whole cell, so the font may come out a pixel short of 16 but
    // not taller.
    TextCanvas sans(10, 10, "MS Sans Serif", 16);
    TEXTMETRIC tm = sans.Metrics();
    EXPECT_LE(tm.tmHeight, 16);
    EXPECT_GE(tm.tmHeight, 15);
    EXPECT_LT(LOWORD(GetTextExtent(sans.dc(), "i", 1)), LOWORD(GetTextExtent(sans.dc(), "W", 1)));
    EXPECT_EQ(tm.tmAveCharWidth, LOWORD(GetTextExtent(sans.dc(), "x", 1)));
    EXPECT_GT(tm.tmMaxCharWidth, tm.tmAveCharWidth);
}

TEST_F(Text, BoldAndUnderlineStyles) {
    TextCanvas normal(60, 20, "Arial", -13);
    // Weight FW_BOLD, no italics, underline on.
    HFONT bold = CreateFont(-13, 0, 0, 0, FW_BOLD, 0, 1, 0, 0, 0, 0, 0, 0, "Arial");
    Canvas styled(60, 20);
    HGDIOBJ old = SelectObject(styled.dc(), bold);
    RECT r{0, 0, 60, 20};
    DrawText(styled.dc(), "ll", -1, &r, kLine);
    normal.Draw("ll", r, kLine);
    TEXTMETRIC tm{};
    GetTextMetrics(styled.dc(), &tm);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_EQ(tm.tmUnderlined, 1);
    int w = LOWORD(GetTextExtent(styled.dc(), "ll", 2));
    // The underline is solid over the full advance of the text, gaps between letters included, and
    // stops there.
    EXPECT_EQ(styled.Row(tm.tmAscent + 1, kBlack), std::string(size_t(w), '#') + std::string(size_t(60 - w), '.'));
    auto ink = [](const Canvas& c) {
        int n = 0;
        for (COLORREF px : c.Colours()) n += px == kBlack;
        return n;
    };
    // The underline accounts for w black pixels, so they are taken off before the strokes are
    // compared.
    EXPECT_GT(ink(styled) - w, ink(normal));  // strokes are heavier besides the underline
    // The font is deselected before it is deleted, since a DC must not be left holding a deleted
    // object.
    SelectObject(styled.dc(), old);
    DeleteObject(bold);
}

TEST_F(Text, AnsiBytesMapToTheirGlyphs) {
    auto image = [](const char* s) {
        TextCanvas c(30, 20, "Arial", -13);
        c.Draw(s, {0, 0, 30, 20}, kLine);
        return c.Colours();
    };
    EXPECT_NE(image("\x80"), image("\x81"));  // euro sign vs undefined
    EXPECT_EQ(image("\x81"), image("\x01"));  // both the default glyph
    EXPECT_NE(image("\x91"), image("\x92"));  // the two single quotes
    EXPECT_NE(image("\xC4"), image("\x81"));  // A with diaeresis is a real glyph
}

TEST_F(Text, TextOutPlacesTheCellTopLeft) {
    TextCanvas c(60, 30, "Arial", -13);
    SetBkColor(c.dc(), kGreen);
    EXPECT_TRUE(TextOut(c.dc(), 7, 5, "Hi", 2));
    int w = LOWORD(GetTextExtent(c.dc(), "Hi", 2));
    TEXTMETRIC tm = c.Metrics();
    // The cell is w columns wide from x = 7, so its last column is 7 + w - 1.
    EXPECT_EQ(c.InkColumns(kGreen), std::make_pair(7, 7 + w - 1));
    EXPECT_NE(c.At(7, 5), kWhite);
    EXPECT_EQ(c.At(7, 4), kWhite);
    EXPECT_EQ(c.At(7, 5 + tm.tmHeight), kWhite);
}

TEST_F(Text, BuiltInFontWhenNoFontFileExists) {
    SetFontDirectoryForTests("/nonexistent-font-directory");
    TextCanvas c(60, 20, "Arial", -13);
    TEXTMETRIC tm = c.Metrics();
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmAveCharWidth, 8);
    // The width is in the low word and the height in the high word: three characters of 8 give 24,
    // by 16.
    EXPECT_EQ(GetTextExtent(c.dc(), "abc", 3), MAKELONG(24, 16));
    SetBkMode(c.dc(), TRANSPARENT);
    c.Draw("I", {0, 0, 60, 20}, kLine);
    EXPECT_NE(c.InkColumns(kBlack).first, -1);
    EXPECT_LT(c.InkColumns(kBlack).second, 8);

    // Characters it lacks draw as a box.
    TextCanvas box(8, 16, "Arial", -13);
    box.Draw("\xC4", {0, 0, 8, 16}, kLine | DT_NOCLIP);
    // Row 2 is the top edge of the box, columns 1 to 6, and row 6 crosses only its two sides.
    EXPECT_EQ(box.Row(2, kBlack), ".######.");
    EXPECT_EQ(box.Row(6, kBlack), ".#....#.");
}

TEST_F(Text, MonochromeTargetGetsOnlyBlackAndWhite) {
    Canvas mono(40, 20, true);
    // A dark grey, which the bitmap cannot hold, so it has to come out as black.
    SetTextColor(mono.dc(), RGB(20, 20, 20));
    RECT r{0, 0, 40, 20};
    DrawText(mono.dc(), "Ab", -1, &r, kLine);
    std::set<COLORREF> seen;
    for (COLORREF px : mono.Colours()) seen.insert(px);
    EXPECT_EQ(seen, (std::set<COLORREF>{kBlack, kWhite}));
}

}  // namespace
