/*
 * Checks the byte folding functions from two sides: hand-picked bytes with their expected results,
 * and every byte value against a letter set that Capitals() builds without calling the code under
 * test. The fold table is then held to CharToUpper, so the check over the letter set covers it
 * too, and CharMatches is tried with folding on and off.
 */
#include "search/casefold.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The capitals of the letter set; each small letter is its capital + 0x20.
std::set<int> Capitals() {
    std::set<int> capitals{0xC4, 0xC5, 0xC6, 0xC9, 0xD6, 0xD8, 0xDC};
    for (int c = 'A'; c <= 'Z'; ++c) capitals.insert(c);
    return capitals;
}

struct FoldCase {
    BYTE in;
    BYTE upper;
    BYTE lower;
};

TEST(CaseFold, FoldsOnlyTheLettersOfTheSet) {
    const FoldCase cases[] = {
        {0x61, 0x41, 0x61}, {0x41, 0x41, 0x61}, {0x7A, 0x5A, 0x7A}, {0xE4, 0xC4, 0xE4},
        {0xC4, 0xC4, 0xE4}, {0xFC, 0xDC, 0xFC}, {0xD8, 0xD8, 0xF8}, {0xE6, 0xC6, 0xE6},
        {0xE9, 0xC9, 0xE9},
        // Not letters here: other accented letters, sharp s, y diaeresis, the
        // neighbours of the ranges, and 0x00.
        {0xE7, 0xE7, 0xE7}, {0xC7, 0xC7, 0xC7}, {0xDF, 0xDF, 0xDF}, {0xFF, 0xFF, 0xFF},
        {0xD0, 0xD0, 0xD0}, {0xC0, 0xC0, 0xC0}, {0xE0, 0xE0, 0xE0}, {0xD1, 0xD1, 0xD1},
        {0xF1, 0xF1, 0xF1}, {0xC8, 0xC8, 0xC8}, {0xE8, 0xE8, 0xE8}, {0xF7, 0xF7, 0xF7},
        {0xD7, 0xD7, 0xD7}, {0x00, 0x00, 0x00}, {0x40, 0x40, 0x40}, {0x5B, 0x5B, 0x5B},
        {0x60, 0x60, 0x60}, {0x7B, 0x7B, 0x7B}, {0xA4, 0xA4, 0xA4},
    };
    for (const FoldCase& c : cases) {
        // The cast to int makes the stream print a number; a BYTE would go out as a character.
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(c.in));
        EXPECT_EQ(CharToUpper(c.in), c.upper);
        EXPECT_EQ(CharToLower(c.in), c.lower);
    }
}

TEST(CaseFold, TestsMatchTheLetterSetOverAllBytes) {
    const std::set<int> capitals = Capitals();
    // 26 ASCII letters plus 7 accented ones; a set drops duplicates silently, so the count shows
    // that none was listed twice.
    ASSERT_EQ(capitals.size(), 33u);
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << c);
        const bool upper = capitals.count(c) != 0;
        // 0xE4 counts as small because 0xE4 - 0x20 = 0xC4 is in the set; 0xE7 does not, as 0xC7 is
        // missing from it.
        const bool lower = c >= 0x20 && capitals.count(c - 0x20) != 0;
        EXPECT_EQ(CharIsUpper(BYTE(c)), upper ? 1 : 0);
        EXPECT_EQ(CharIsLower(BYTE(c)), lower ? 1 : 0);
        EXPECT_EQ(CharToUpper(BYTE(c)), lower ? c - 0x20 : c);
        EXPECT_EQ(CharToLower(BYTE(c)), upper ? c + 0x20 : c);
    }
}

TEST(CaseFold, FoldTableAgreesWithCharToUpper) {
    for (int c = 0; c < 256; ++c) EXPECT_EQ(kUpperFold[c], CharToUpper(BYTE(c))) << "byte " << c;
}

struct MatchCase {
    BYTE fileByte;
    BYTE patternByte;
    bool caseSensitive;
    bool matches;
};

TEST(CaseFold, CharMatchesFoldsOnlyWhenCaseInsensitive) {
    // Bytes 0x20 apart match only if they are letters: '[' is 0x5B and '{' is 0x7B, yet they stay
    // different, as do 0xDF and 0xFF.
    const MatchCase cases[] = {
        {0xC9, 0xE9, false, true},  {0xE9, 0xE9, false, true},  {0xC8, 0xE8, false, false},
        {0xE8, 0xE8, false, true},  {0xC4, 0xE4, false, true},  {0xFF, 0xDF, false, false},
        {0xDF, 0xFF, false, false}, {0xC7, 0xE7, false, false}, {'W', 'w', false, true},
        {'W', 'w', true, false},    {0xC4, 0xE4, true, false},  {'w', 'w', true, true},
        {'[', '{', false, false},   {'@', '`', false, false},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "file 0x" << int(c.fileByte) << " pattern 0x"
                                        << int(c.patternByte) << " sensitive " << c.caseSensitive);
        EXPECT_EQ(CharMatches(c.fileByte, c.patternByte, c.caseSensitive), c.matches);
    }
}

}  // namespace
