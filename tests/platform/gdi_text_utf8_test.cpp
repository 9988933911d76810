// Text in the UTF-8 code page: decoding, widths in a monospace face, and
// pieces measured one after another.
#include <memory>
#include <string>
#include <vector>

#include "gdi_fixture.h"

namespace {

// DT_NOPREFIX makes an ampersand an ordinary character. Drawing and measuring share these flags,
// so both lay the text out in the same way.
constexpr UINT kLine = DT_SINGLELINE | DT_NOPREFIX;

// Each test starts with UTF-8 as the active code page and a canvas in a monospace font. A test
// about the ANSI page switches by itself, after taking whatever it needs from the UTF-8 state.
class Utf8Text : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        ASSERT_TRUE(SetActiveCodePage(CP_UTF8));
        canvas_ = std::make_unique<TextCanvas>(200, 20, "Courier New", -13);
    }
    void TearDown() override {
        // The canvas goes first, while the GDI state set up by the base fixture is still there.
        canvas_.reset();
        GdiTest::TearDown();
    }
    // The low word of the extent is the width in pixels, so dividing by the width of one cell
    // gives the number of cells. The length passed is in bytes, not characters.
    int Cells(const std::string& s) const {
        return LOWORD(GetTextExtent(canvas_->dc(), s.data(), int16_t(s.size()))) / canvas_->Metrics().tmAveCharWidth;
    }
    // Courier New stands for DejaVu Sans Mono: every glyph one cell wide.
    std::unique_ptr<TextCanvas> canvas_;
    // Draws on a fresh canvas of fixed size, so two results compare pixel by pixel. The bytes are
    // decoded under the code page active at the call.
    std::vector<COLORREF> Image(const std::string& s) const {
        TextCanvas c(30, 20, "Courier New", -13);
        RECT r{0, 0, 30, 20};
        DrawText(c.dc(), s.data(), int16_t(s.size()), &r, kLine);
        return c.Colours();
    }
};

TEST_F(Utf8Text, CodePageIsASettingOfTheProcess) {
    EXPECT_EQ(GetACP(), CP_UTF8);
    // The refused page must leave the current one in force, which the next line checks.
    EXPECT_FALSE(SetActiveCodePage(437));
    EXPECT_EQ(GetACP(), CP_UTF8);
    kv16::ResetGdi();
    EXPECT_EQ(GetACP(), kCodePageAnsi);
}

// A broken sequence costs one cell per byte: in E2 82 A the A is no continuation, so E2, 82 and A
// make 3. At the edges of a piece it differs: an unfinished sequence at the end takes one cell for
// all its bytes, and up to three continuation bytes at the start take none. Four of them before a
// b therefore give 2. Some literals are split because a hex escape would swallow a following A or
// b.
TEST_F(Utf8Text, EachCharacterOrBadByteIsOneCell) {
    struct Case {
        const char* what;
        std::string bytes;
        int cells;
    } cases[] = {
        {"ASCII", "abc", 3},
        {"two-byte", "\xC3\xA9t\xC3\xA9", 3},
        {"three-byte", "\xE2\x82\xAC" "5", 2},
        {"four-byte", "\xF0\x9F\x98\x80", 1},
        {"Cyrillic", "\xD0\x96\xD0\xB8", 2},
        {"lone lead", "\xC3" "A", 2},
        {"broken three-byte: one per byte", "\xE2\x82" "A", 3},
        {"bytes that never start one", "\xFF\xFE\xC0\xC1", 4},
        {"overlong slash", "\xC0\xAF", 2},
        {"surrogate", "\xED\xA0\x80", 3},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 4},
        {"cut off at the end", "a\xE2\x82", 2},
        {"tail opening a piece", "\xA9" "b", 1},
        {"more continuation bytes than a tail has", "\x80\x80\x80\x80" "b", 2},
        {"stray continuation inside", "a\x80" "b", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(Cells(c.bytes), c.cells) << c.what;
}

// The flag says whether more text follows. An unfinished but so far correct sequence at the end
// then counts as valid: ab E2 82 gives 2 without it and 4 with it. Once a c follows, the sequence
// is broken for good and both answers are 2.
TEST_F(Utf8Text, ValidLengthStopsAtTheFirstBadSequence) {
    struct Case {
        std::string bytes;
        int32_t valid, validWhenTheTextGoesOn;
    } cases[] = {
        {"", 0, 0},
        {"plain", 5, 5},
        {"caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80", 13, 13},
        {"caf\xE9 au lait", 3, 3},
        {"ab\xE2\x82", 2, 4},
        {"ab\xF0\x9F\x98", 2, 5},
        {"ab\xE9", 2, 3},
        {"ab\xFF", 2, 2},
        {"ab\xE2\x82" "c", 2, 2},
        {"\xEF\xBF\xBD!", 4, 4},
        {"\xED\xA0\x80", 0, 0},
        {"\xC0\xAF", 0, 0},
        {"\xA9", 0, 0},
    };
    for (const Case& c : cases) {
        const auto size = int32_t(c.bytes.size());
        EXPECT_EQ(Utf8ValidLength(c.bytes.data(), size, FALSE16), c.valid) << c.bytes;
        EXPECT_EQ(Utf8ValidLength(c.bytes.data(), size, TRUE16), c.validWhenTheTextGoesOn) << c.bytes;
    }
}

TEST_F(Utf8Text, NextAndPreviousCharacters) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\xA9z";
    // The characters take 1, 2, 3 and 4 bytes, then FF and the stray A9 are steps of one byte
    // each, and z ends the text at 13.
    const std::vector<size_t> starts = {0, 1, 3, 6, 10, 11, 12, 13};  // the last one is the end
    const char* s = text.c_str();
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        EXPECT_EQ(AnsiNext(s + starts[k]) - s, ptrdiff_t(starts[k + 1])) << starts[k];
        EXPECT_EQ(AnsiPrev(s, s + starts[k + 1]) - s, ptrdiff_t(starts[k])) << starts[k + 1];
    }
    // Both functions stay put at their end of the text instead of stepping out of it.
    EXPECT_EQ(AnsiNext(s + text.size()), s + text.size());
    EXPECT_EQ(AnsiPrev(s, s), s);
    ASSERT_TRUE(SetActiveCodePage(kCodePageAnsi));
    // In the ANSI page a step is one byte, so it lands inside what was a two-byte character.
    EXPECT_EQ(AnsiNext(s + 1), s + 2);
    EXPECT_EQ(AnsiPrev(s, s + 3), s + 2);
}

TEST_F(Utf8Text, LatinCodePageCountsBytes) {
    ASSERT_TRUE(SetActiveCodePage(kCodePageAnsi));
    EXPECT_EQ(Cells("\xC3\xA9t\xC3\xA9"), 5);
}

// The glyphs are those of the same characters in Windows ANSI.
TEST_F(Utf8Text, SequencesDrawTheirCharacters) {
    // These images must be taken before the switch below, since the same bytes would be drawn as
    // several ANSI characters afterwards.
    const auto utf8E = Image("\xC3\xA9"), utf8Euro = Image("\xE2\x82\xAC"), replacement = Image("\xEF\xBF\xBD");
    const auto cyrillic = Image("\xD0\x96"), broken = Image("\xFF");
    ASSERT_TRUE(SetActiveCodePage(kCodePageAnsi));
    EXPECT_EQ(utf8E, Image("\xE9"));
    EXPECT_EQ(utf8Euro, Image("\x80"));
    EXPECT_EQ(broken, replacement);
    // The Cyrillic letter has no ANSI twin to compare with, so it is enough that it is neither the
    // replacement glyph nor blank.
    EXPECT_NE(cyrillic, replacement);
    EXPECT_NE(cyrillic, Image(" "));
}

// Cut anywhere, even inside a sequence, the two pieces measure as the whole:
// rows drawn segment by segment keep their columns.
TEST_F(Utf8Text, PiecesCutAnywhereMeasureAsTheWhole) {
    const std::string line = "a\xC3\xA9 b\xE2\x82\xAC\xF0\x9F\x98\x80z\xD0\x96";
    // DT_CALCRECT draws nothing and moves the right edge to the end of the text. Returned as the
    // left of the next piece, it chains the measurements.
    auto measure = [&](size_t from, size_t to, int16_t left) {
        RECT r{left, 0, left, 0};
        DrawText(canvas_->dc(), line.data() + from, int16_t(to - from), &r, kLine | DT_CALCRECT);
        return r.right;
    };
    const int16_t whole = measure(0, line.size(), 0);
    EXPECT_EQ(whole, 8 * canvas_->Metrics().tmAveCharWidth);
    // Cut at 2, the first piece is a and a lone C3, two cells, and the second opens with A9, which
    // adds none, so the sum stays 8 cells. The cuts at both ends measure an empty piece.
    for (size_t cut = 0; cut <= line.size(); ++cut)
        EXPECT_EQ(measure(cut, line.size(), measure(0, cut, 0)), whole) << "cut at " << cut;
}

}  // namespace
