#include "search/pattern_search.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "search/casefold.h"

namespace {

// The filter's candidates are checked over windows of this many positions.
// A candidate costs a call and the bytes compared before its first
// mismatch; the calls are at most one a position, the compared bytes are
// what can grow with the pattern (a periodic pattern in periodic text fails
// late at every candidate). When a window's candidates cost more than its
// budget the filter is refined once: a probe moves to where the last
// candidate failed, which in periodic text is where every candidate fails.
// If that does not help either, the next stretch goes to the Two-Way
// matcher, which compares at most two bytes a position whatever the text.
constexpr LONG kWindow = 4096;
constexpr LONG kWindowBudget = 2 * kWindow;
constexpr LONG kCandidateCallCost = 8;
constexpr LONG kDenseStretch = 65536;

}  // namespace

PatternSearch::PatternSearch(const BYTE* pattern, LONG length, bool caseSensitive)
    : bytes_(pattern), length_(length), caseSensitive_(caseSensitive),
      filter_(MakeCandidateFilter(pattern, length, caseSensitive)), level_(ActiveSimdLevel()),
      twoWay_(pattern, length, caseSensitive) {}

LONG PatternSearch::FirstMismatch(const BYTE* fileBytes) const {
    LONG k = 0;
    if (caseSensitive_) {
        // Eight bytes a step: the lowest differing byte of the two words.
        static_assert(std::endian::native == std::endian::little);
        for (; k + 8 <= length_; k += 8) {
            uint64_t a, b;
            std::memcpy(&a, fileBytes + k, 8);
            std::memcpy(&b, bytes_ + k, 8);
            if (a != b) return k + LONG(__builtin_ctzll(a ^ b) / 8);
        }
        while (k < length_ && fileBytes[k] == bytes_[k]) ++k;
    } else {
        while (k < length_ && kUpperFold[fileBytes[k]] == kUpperFold[bytes_[k]]) ++k;
    }
    return k;
}

LONG PatternSearch::FirstMatch(const BYTE* buffer, LONG first, LONG fitEnd) const {
    CandidateFilter filter = filter_;
    int nextRefined = 0;
    bool justRefined = false;
    LONG windowEnd = first + kWindow, budget = kWindowBudget;
    for (LONG i = first; i < fitEnd;) {
        i = NextCandidate(level_, filter, buffer, i, fitEnd);
        if (i >= fitEnd) break;
        // The candidates of the 64 positions from i in one call, where they
        // all lie before fitEnd: dense candidates then cost no call each.
        const bool whole = int64_t(i) + 64 <= fitEnd;
        uint64_t mask = whole ? CandidateMask64(level_, filter, buffer, i) : 1;
        const LONG base = i;
        i = whole ? base + 64 : base + 1;
        for (; mask != 0; mask &= mask - 1) {
            const LONG c = base + LONG(__builtin_ctzll(mask));
            if (c >= windowEnd) {
                windowEnd = c + kWindow;
                budget = kWindowBudget;
                justRefined = false;
            }
            const LONG k = FirstMismatch(buffer + c);
            if (k == length_) return c;
            budget -= kCandidateCallCost + k;
            if (budget >= 0) continue;
            windowEnd = c + 1 + kWindow;
            budget = kWindowBudget;
            if (!justRefined) {
                filter.offset[nextRefined] = k;
                filter.byteClass[nextRefined] = ClassOf(bytes_[k], caseSensitive_);
                nextRefined = (nextRefined + 1) % CandidateFilter::kProbes;
                justRefined = true;
                i = c + 1;
                break;
            }
            const LONG stretchEnd = LONG(std::min<int64_t>(fitEnd, int64_t(c) + 1 + kDenseStretch));
            const LONG hit = twoWay_.Find(buffer, c + 1, stretchEnd);
            if (hit < stretchEnd) return hit;
            i = stretchEnd;
            windowEnd = stretchEnd + kWindow;
            justRefined = false;
            break;
        }
    }
    return fitEnd;
}
