#include "search/pattern_search.h"

#include <algorithm>

#include "search/casefold.h"

namespace {

// The filter's candidates are counted over windows of this many positions.
// Verifying one costs about a call and the pattern's bytes; when a window's
// candidates cost more than its budget, the filter is not filtering. It is
// refined once: a probe moves to where the last candidate failed, which in
// periodic text is where every candidate fails. If that does not help
// either, the next stretch goes to the Two-Way matcher, which costs about a
// byte a position whatever the text.
constexpr LONG kWindow = 4096;
constexpr LONG kWindowBudget = kWindow / 2;
constexpr LONG kCandidateCallCost = 16;
constexpr LONG kDenseStretch = 65536;

}  // namespace

PatternSearch::PatternSearch(const BYTE* pattern, LONG length, bool caseSensitive)
    : bytes_(pattern), length_(length), caseSensitive_(caseSensitive),
      filter_(MakeCandidateFilter(pattern, length, caseSensitive)), level_(ActiveSimdLevel()),
      twoWay_(pattern, length, caseSensitive) {}

LONG PatternSearch::FirstMismatch(const BYTE* fileBytes) const {
    LONG k = 0;
    if (caseSensitive_) {
        while (k < length_ && fileBytes[k] == bytes_[k]) ++k;
    } else {
        while (k < length_ && kUpperFold[fileBytes[k]] == kUpperFold[bytes_[k]]) ++k;
    }
    return k;
}

LONG PatternSearch::FirstMatch(const BYTE* buffer, LONG first, LONG fitEnd) const {
    const LONG candidateCost = kCandidateCallCost + std::min<LONG>(length_, kWindow);
    CandidateFilter filter = filter_;
    int nextRefined = 0;
    bool justRefined = false;
    LONG windowEnd = first + kWindow, budget = kWindowBudget;
    for (LONG i = first;; ++i) {
        i = NextCandidate(level_, filter, buffer, i, fitEnd);
        if (i >= fitEnd) return fitEnd;
        if (i >= windowEnd) {
            windowEnd = i + kWindow;
            budget = kWindowBudget;
            justRefined = false;
        }
        if (MatchesAt(buffer + i, 0, length_)) return i;
        budget -= candidateCost;
        if (budget >= 0) continue;
        if (!justRefined) {
            const LONG k = FirstMismatch(buffer + i);
            filter.offset[nextRefined] = k;
            filter.byteClass[nextRefined] = ClassOf(bytes_[k], caseSensitive_);
            nextRefined = (nextRefined + 1) % CandidateFilter::kProbes;
            justRefined = true;
            windowEnd = i + 1 + kWindow;
            budget = kWindowBudget;
            continue;
        }
        const LONG stretchEnd = LONG(std::min<int64_t>(fitEnd, int64_t(i) + 1 + kDenseStretch));
        const LONG hit = twoWay_.Find(buffer, i + 1, stretchEnd);
        if (hit < stretchEnd) return hit;
        i = stretchEnd - 1;
        windowEnd = stretchEnd + kWindow;
        budget = kWindowBudget;
        justRefined = false;
    }
}
