// The matcher of a buffer (filter, refinement, switch to Two-Way) and the
// Two-Way matcher alone against a plain find over folded bytes: texts where
// every position is a candidate, periodic patterns in periodic text, hits
// before, at and after the switch and across the Two-Way's stretches, every
// vector level, folded and not.
#include "search/pattern_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "adversarial_texts.h"
#include "search/casefold.h"
#include "search/two_way.h"
#include "simd_levels.h"

namespace {

std::string Folded(std::string s, bool caseSensitive) {
    if (!caseSensitive)
        for (char& c : s) c = char(kUpperFold[BYTE(c)]);
    return s;
}

// First i in [first, fitEnd) where the pattern matches, or fitEnd.
LONG PlainFirst(const std::string& text, const std::string& pattern, bool caseSensitive, LONG first, LONG fitEnd) {
    const size_t at = Folded(text, caseSensitive).find(Folded(pattern, caseSensitive), size_t(first));
    return at == std::string::npos || LONG(at) >= fitEnd ? fitEnd : LONG(at);
}

const BYTE* Bytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

class PatternSearchTest : public ::testing::TestWithParam<SimdLevel> {
protected:
    void SetUp() override { SetSimdLevelForTesting(GetParam()); }
    void TearDown() override { ResetSimdLevelForTesting(); }
};

TEST_P(PatternSearchTest, FindsWhatAPlainFindFindsInAdversarialTexts) {
    // Longer than the Two-Way's stretch, so that a search crosses stretches
    // and goes back to the filter between them.
    const size_t size = 150000;
    const std::vector<std::vector<size_t>> hitLayouts = {
        {}, {5}, {3 * 4096 + 11}, {65536 + 4096 + 3}, {70001, 140000}, {size - 80}};
    int found = 0, runs = 0;
    for (const AdversarialCase& c : AdversarialCases(size)) {
        const PatternSearch search(Bytes(c.pattern), LONG(c.pattern.size()), c.caseSensitive);
        for (const std::vector<size_t>& hits : hitLayouts) {
            const std::string text = WithHits(c, hits);
            const LONG fitEnd = LONG(text.size() - c.pattern.size() + 1);
            for (LONG first : {LONG(0), LONG(6), LONG(70002), fitEnd - 1}) {
                for (LONG end : {fitEnd, first + 65536 + 4096 + 3}) {
                    end = std::min(end, fitEnd);
                    const LONG want = PlainFirst(text, c.pattern, c.caseSensitive, first, end);
                    ASSERT_EQ(search.FirstMatch(Bytes(text), first, end), want)
                        << c.name << ", first " << first << ", end " << end << ", hits at " << hits.size();
                    found += want < end;
                    ++runs;
                }
            }
        }
    }
    EXPECT_GT(found, runs / 4);
    EXPECT_LT(found, runs);
}

INSTANTIATE_TEST_SUITE_P(Levels, PatternSearchTest, ::testing::ValuesIn(LevelsOfThisCpu()), LevelName);

// Patterns of two letters (periodic ones built from a repeated piece, and
// random ones) in random and periodic texts of the same letters, from every
// start: the factorization's periodic and non-periodic shifts.
TEST(TwoWayMatcher, FindsWhatAPlainFindFinds) {
    std::mt19937 random(21);
    const std::string letters = "aAb";
    auto randomWord = [&](size_t length) {
        std::string s;
        for (size_t k = 0; k < length; ++k) s += letters[random() % letters.size()];
        return s;
    };
    for (int run = 0; run < 600; ++run) {
        const bool caseSensitive = run % 2;
        std::string pattern = run % 3 == 0 ? Repeated(randomWord(1 + random() % 4), 1 + random() % 6) + randomWord(random() % 3)
                                            : randomWord(1 + random() % 24);
        const std::string text = run % 4 == 0 ? PeriodicText(pattern.substr(0, 1 + random() % pattern.size()), 300, 0)
                                              : randomWord(300);
        const TwoWayMatcher matcher(Bytes(pattern), LONG(pattern.size()), caseSensitive);
        const LONG fitEnd = LONG(text.size() - pattern.size() + 1);
        for (LONG first = 0; first <= fitEnd; ++first)
            ASSERT_EQ(matcher.Find(Bytes(text), first, fitEnd), PlainFirst(text, pattern, caseSensitive, first, fitEnd))
                << "pattern " << pattern << ", text " << text << ", first " << first << ", sensitive " << caseSensitive;
    }
}

}  // namespace
