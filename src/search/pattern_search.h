// The search for a pattern in bytes held in a buffer: candidates by the
// vector filter, verified whole; where the filter stops filtering (too many
// candidates in a window for what verifying them costs) it is refined once,
// and then the stretch that follows goes to the Two-Way matcher, so that no
// text and pattern make the search more than linear. Both the chunk scan
// and the block scan use it.
#pragma once
#include "simd/simd_level.h"
#include "kv16/types.h"
#include "search/candidate_filter.h"
#include "search/casefold.h"
#include "search/two_way.h"

class PatternSearch {
public:
    PatternSearch(const BYTE* pattern, LONG length, bool caseSensitive);

    // First i in [first, fitEnd) where the whole pattern matches
    // buffer[i, i + length), or fitEnd. The buffer must be readable up to
    // fitEnd - 1 + length.
    LONG FirstMatch(const BYTE* buffer, LONG first, LONG fitEnd) const;

    // Whether count bytes match the pattern from patternIndex on.
    bool MatchesAt(const BYTE* fileBytes, LONG patternIndex, LONG count) const {
        return PatternMatches(fileBytes, bytes_ + patternIndex, size_t(count), caseSensitive_);
    }
    LONG Length() const { return length_; }

private:
    // Index of the first pattern byte the file bytes do not match (they
    // hold the pattern's length).
    LONG FirstMismatch(const BYTE* fileBytes) const;

    const BYTE* bytes_;
    LONG length_;
    bool caseSensitive_;
    CandidateFilter filter_;
    SimdLevel level_;
    TwoWayMatcher twoWay_;
};
