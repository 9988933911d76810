// Patterns over single-byte text: Windows-1252's own letters at 0x80-0x9F
// fold there and nowhere else, and the tables PCRE2 reads Windows-1252
// with say of every other byte what Unicode properties say of ISO-8859-1's.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <gtest/gtest.h>

#include <string>

#include "byte_strings.h"
#include "byte_text.h"
#include "line_matcher.h"
#include "logscan_fixture.h"

namespace logscan_test {
namespace {

using logscan::ByteText;
using logscan::PatternSpec;

PatternSpec BytesSpec(std::string text, bool literal, bool ignoreCase, ByteText bytes) {
    PatternSpec spec{std::move(text), literal, ignoreCase};
    spec.latin1 = true;
    spec.iso8859 = bytes == ByteText::Latin1;
    return spec;
}

// Whether the line matches, asked of PCRE2 alone and of a block scan (the
// bytes engine where it can decide); a test fails when the two disagree.
bool MatchesBothWays(const PatternSpec& spec, const std::string& line) {
    logscan::LineMatcher matcher(MustCompile(spec));
    const bool alone = matcher.Matches(line);
    struct Count final : logscan::LineSink {
        int lines = 0;
        bool Line(size_t, size_t) override { return ++lines, true; }
    } picked;
    matcher.MatchingLines("--\n" + line + "\n-- --\n", picked);
    EXPECT_EQ(picked.lines, alone ? 1 : 0) << spec.text << " in " << line << ": the block scan disagrees";
    return alone;
}

// Š/š, Œ/œ, Ž/ž, Ÿ/ÿ: each way round, in literal text, in expressions
// (plain, in a class, as an escape, with the case flag inside), folded on
// Windows-1252 only, never when case matters.
TEST(ByteText, Windows1252LettersFoldThereAndNotInIso8859) {
    const struct {
        unsigned char upper, lower;
    } pairs[] = {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};
    const struct {
        const char* name;
        bool literal;
        std::string (*make)(unsigned char letter);
        bool inlineCase;  // folds by its own (?i), whatever ignoreCase says
    } forms[] = {
        {"literal", true, [](unsigned char l) { return std::string("x") + Byte(l) + "y"; }, false},
        {"regex", false, [](unsigned char l) { return std::string("x") + Byte(l) + "y$"; }, false},
        {"class", false, [](unsigned char l) { return std::string("x[") + Byte(l) + "]y"; }, false},
        {"escape", false, [](unsigned char l) { return std::string("x") + HexEscape(l) + "y"; }, false},
        {"inline", false, [](unsigned char l) { return std::string("(?i)x") + Byte(l) + "y"; }, true},
    };
    for (const ByteText bytes : {ByteText::Windows1252, ByteText::Latin1}) {
        for (const auto& [upper, lower] : pairs) {
            for (const auto& form : forms) {
                for (const bool ignoreCase : {false, true}) {
                    for (const auto& [letter, other] : {std::pair{upper, lower}, std::pair{lower, upper}}) {
                        const PatternSpec spec = BytesSpec(form.make(letter), form.literal, ignoreCase, bytes);
                        const bool folds = bytes == ByteText::Windows1252 && (ignoreCase || form.inlineCase);
                        const std::string where = std::string(form.name) + " " + HexEscape(letter) + " against " +
                                                  HexEscape(other) + (ignoreCase ? ", any case" : ", match case") +
                                                  (bytes == ByteText::Latin1 ? ", ISO-8859-1" : ", Windows-1252");
                        EXPECT_EQ(MatchesBothWays(spec, "a x" + Byte(other) + "y"), folds) << where;
                        EXPECT_TRUE(MatchesBothWays(spec, "a x" + Byte(letter) + "y")) << where;
                    }
                }
            }
        }
    }
}

// The case pairs of each text, as the bytes engine's classes are made of them.
TEST(ByteText, OtherCasesStayWithinTheirText) {
    const struct {
        unsigned char byte;
        unsigned char windows1252, latin1;
    } cases[] = {
        {0xE9, 0xC9, 0xC9}, {0xC9, 0xE9, 0xE9}, {0x8A, 0x9A, 0x8A}, {0x9C, 0x8C, 0x9C}, {0xFF, 0x9F, 0xFF},
        {0x9F, 0xFF, 0x9F}, {0xDF, 0xDF, 0xDF},  // ß has no capital of one character
        {0xB5, 0xB5, 0xB5},                      // nor µ one in either text
        {0xD7, 0xD7, 0xD7}, {0x83, 0x83, 0x83},  // × is no letter; ƒ has no capital here
        {'a', 'A', 'A'},    {'1', '1', '1'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logscan::OtherCaseByte(c.byte, ByteText::Windows1252), c.windows1252) << HexEscape(c.byte);
        EXPECT_EQ(logscan::OtherCaseByte(c.byte, ByteText::Latin1), c.latin1) << HexEscape(c.byte);
    }
}

// Outside 0x80-0x9F Windows-1252 is ISO-8859-1, which PCRE2 reads with
// Unicode properties: the tables must give every such byte the same
// classes and cases (ÿ excepted, whose capital only Windows-1252 has).
// PCRE2 takes [:alpha:] from its tables as \w without digits and '_', so
// there the numerals ² ³ ¹ ¼ ½ ¾, which \w takes, are letters too.
TEST(ByteText, TablesAgreeWithUnicodePropertiesOnLatin1) {
    const char* const classes[] = {"\\w",          "\\W",           "\\d",          "\\s",          "\\bx",
                                   "[[:upper:]]",  "[[:lower:]]",   "[[:space:]]",  "[[:punct:]]",  "[[:graph:]]",
                                   "[[:print:]]",  "[[:cntrl:]]",   "[[:alnum:]]",  "[[:word:]]",   "[[:xdigit:]]",
                                   "[[:blank:]]",  "[^[:digit:]]", "[[:alpha:]]"};
    const auto shared = [](unsigned b) { return b < 0x80 || b >= 0xA0; };
    const auto numeral = [](unsigned b) { return b == 0xB2 || b == 0xB3 || b == 0xB9 || (b >= 0xBC && b <= 0xBE); };
    for (const char* expression : classes) {
        const bool alpha = std::string(expression) == "[[:alpha:]]";
        const std::string anchored = std::string("^") + expression;
        logscan::LineMatcher windows(MustCompile(BytesSpec(anchored, false, false, ByteText::Windows1252)));
        logscan::LineMatcher latin1(MustCompile(BytesSpec(anchored, false, false, ByteText::Latin1)));
        for (unsigned b = 1; b < 256; ++b) {
            if (!shared(b) || b == '\n' || (alpha && numeral(b))) continue;
            const std::string line = Byte(static_cast<unsigned char>(b)) + "x";
            EXPECT_EQ(windows.Matches(line), latin1.Matches(line)) << expression << " on " << HexEscape(b);
        }
    }
    for (unsigned b = 0xA0; b < 0xFF; ++b) {
        const std::string alone = "^(?:" + HexEscape(static_cast<unsigned char>(b)).append(")$");
        logscan::LineMatcher windows(MustCompile(BytesSpec(alone, false, true, ByteText::Windows1252)));
        logscan::LineMatcher latin1(MustCompile(BytesSpec(alone, false, true, ByteText::Latin1)));
        for (unsigned other = 0xA0; other < 0x100; ++other) {
            const std::string line = Byte(static_cast<unsigned char>(other));
            EXPECT_EQ(windows.Matches(line), latin1.Matches(line))
                << HexEscape(static_cast<unsigned char>(b)) << " folded against " << HexEscape(static_cast<unsigned char>(other));
        }
    }
}

// The tables are laid out as PCRE2 makes its own: for ASCII they are byte
// for byte those it makes in the "C" locale.
TEST(ByteText, TablesAreLaidOutAsPcreMakesThem) {
    const uint8_t* ours = logscan::Windows1252Tables();
    ASSERT_NE(ours, nullptr) << "this PCRE2's tables have another size";
    const uint8_t* made = pcre2_maketables(nullptr);
    ASSERT_NE(made, nullptr);
    uint32_t length = 0;
    ASSERT_GE(pcre2_config(PCRE2_CONFIG_TABLES_LENGTH, &length), 0);
    const size_t bitmaps = 512, bitmapBytes = 320, types = 832;
    for (unsigned b = 0; b < 128; ++b) {
        EXPECT_EQ(ours[b], made[b]) << "lower case of " << b;
        EXPECT_EQ(ours[256 + b], made[256 + b]) << "other case of " << b;
        EXPECT_EQ(ours[types + b], made[types + b]) << "types of " << b;
    }
    for (size_t bitmap = bitmaps; bitmap < bitmaps + bitmapBytes; bitmap += 32)
        for (unsigned b = 0; b < 128; ++b)
            EXPECT_EQ(ours[bitmap + b / 8] >> (b % 8) & 1, made[bitmap + b / 8] >> (b % 8) & 1)
                << "class bitmap at " << bitmap << ", byte " << b;
    EXPECT_EQ(length, types + 256);
    pcre2_maketables_free(nullptr, made);
}

}  // namespace
}  // namespace logscan_test
