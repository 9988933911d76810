// The candidate filter at every vector level this CPU runs against the
// position-by-position rule: random chunks and probes, every start and stop
// near the vector widths.
#include "search/candidate_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "simd_levels.h"

namespace {

LONG NaiveNext(const CandidateFilter& f, const std::vector<BYTE>& chunk, LONG from, LONG stop) {
    for (LONG i = from; i < stop; ++i) {
        bool all = true;
        for (int k = 0; k < CandidateFilter::kProbes; ++k) all = all && f.byteClass[k].Contains(chunk[size_t(i + f.offset[k])]);
        if (all) return i;
    }
    return stop;
}

class CandidateFilterTest : public ::testing::TestWithParam<SimdLevel> {};

TEST_P(CandidateFilterTest, FindsWhatThePlainRuleFinds) {
    std::mt19937 random(5);
    const std::string letters = "aAbB\xE4\xC4\n ";
    std::vector<BYTE> chunk(400);
    for (int run = 0; run < 300; ++run) {
        for (BYTE& b : chunk) b = BYTE(letters[random() % letters.size()]);
        BYTE pattern[5];
        for (BYTE& b : pattern) b = BYTE(letters[random() % letters.size()]);
        const LONG length = LONG(1 + random() % 5);
        const CandidateFilter filter = MakeCandidateFilter(pattern, length, random() % 2 == 0);
        const LONG from = LONG(random() % 70), stop = LONG(chunk.size()) - length + 1 - LONG(random() % 70);
        for (LONG i = from; i <= stop;) {
            const LONG want = NaiveNext(filter, chunk, i, stop);
            ASSERT_EQ(NextCandidate(GetParam(), filter, chunk.data(), i, stop), want)
                << "run " << run << " from " << i << " stop " << stop;
            i = want + 1;
        }
    }
}

// The mask of 64 positions at once gives the same candidates, bit by bit.
TEST_P(CandidateFilterTest, MaskOf64PositionsHoldsThePlainRulesCandidates) {
    std::mt19937 random(8);
    const std::string letters = "aAb\xE4\xC4 ";
    std::vector<BYTE> chunk(300);
    for (int run = 0; run < 300; ++run) {
        for (BYTE& b : chunk) b = BYTE(letters[random() % letters.size()]);
        BYTE pattern[8];
        for (BYTE& b : pattern) b = BYTE(letters[random() % letters.size()]);
        const LONG length = LONG(1 + random() % 8);
        const CandidateFilter filter = MakeCandidateFilter(pattern, length, random() % 2 == 0);
        const LONG from = LONG(random() % (chunk.size() - 64 - size_t(length)));
        uint64_t want = 0;
        for (LONG j = 0; j < 64; ++j) want |= uint64_t(NaiveNext(filter, chunk, from + j, from + j + 1) == from + j) << j;
        ASSERT_EQ(CandidateMask64(GetParam(), filter, chunk.data(), from), want) << "run " << run << " from " << from;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, CandidateFilterTest, ::testing::ValuesIn(LevelsOfThisCpu()), LevelName);

// The probes lie inside the pattern, fall on its rare bytes rather than its
// spaces, take every class they can first (folded: both cases of a letter
// are one class), so that text made of one class is filtered, and then
// further offsets.
TEST(CandidateFilterProbes, AreRareOffsetsOfDistinctClassesFirst) {
    struct Case {
        std::string pattern;
        bool caseSensitive;
        std::set<LONG> offsets;
    } cases[] = {
        {"a", true, {0}},
        {"ab", true, {0, 1}},
        {" the_zqx", true, {5, 6, 7}},
        {"e e e", true, {0, 1, 2}},
        {"eeee", false, {0, 1, 2}},
        {"aaaaab", true, {0, 1, 5}},
        {"aA", true, {0, 1}},
        {"aA", false, {0, 1}},
        {"\xE4\xC4x", false, {0, 1, 2}},
        {"abababab", true, {0, 1, 3}},
    };
    for (const Case& c : cases) {
        const CandidateFilter f = MakeCandidateFilter(reinterpret_cast<const BYTE*>(c.pattern.data()),
                                                      LONG(c.pattern.size()), c.caseSensitive);
        std::set<LONG> offsets;
        for (LONG offset : f.offset) offsets.insert(offset);
        EXPECT_EQ(offsets, c.offsets) << c.pattern << (c.caseSensitive ? "" : " folded");
    }
}

}  // namespace
