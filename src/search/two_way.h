// A linear-time matcher for stretches where the candidate filter passes
// nearly every position (a periodic pattern in periodic text): the Two-Way
// algorithm of Crochemore and Perrin, over bytes folded through the
// search's own fold table. Its cost is bounded by twice the text it covers,
// whatever the pattern; it needs no memory beyond its factorization.
#pragma once
#include <array>
#include <vector>

#include "kv16/types.h"

class TwoWayMatcher {
public:
    // pattern stays owned by the caller and must outlive the matcher.
    TwoWayMatcher(const BYTE* pattern, LONG length, bool caseSensitive);

    // First i in [from, end) where the pattern matches text[i, i + length),
    // or end. text must be readable up to end - 1 + length.
    LONG Find(const BYTE* text, LONG from, LONG end) const;

private:
    template <typename Fold>
    LONG FindWith(const BYTE* text, LONG from, LONG end, Fold fold) const;

    std::array<BYTE, 256> fold_;
    std::vector<BYTE> pattern_;  // folded
    LONG length_;
    bool folds_;
    LONG critical_;  // the factorization pattern = u v splits at this index
    LONG period_;
    bool periodic_;  // u is a suffix of v's period: the shift keeps a memory
};
