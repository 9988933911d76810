#include "search/two_way.h"

#include <algorithm>

#include "search/casefold.h"

namespace {

struct Factorization {
    LONG critical;
    LONG period;
};

// The maximal suffix of the pattern under one order of the bytes and the
// period of that suffix (the classic computation, linear in the pattern).
template <typename Less>
Factorization MaximalSuffix(const std::vector<BYTE>& p, Less less) {
    const LONG m = LONG(p.size());
    LONG suffix = -1, j = 0, k = 1, period = 1;
    while (j + k < m) {
        const BYTE a = p[size_t(j + k)], b = p[size_t(suffix + k)];
        if (less(a, b)) {
            j += k;
            k = 1;
            period = j - suffix;
        } else if (a == b) {
            if (k != period) {
                ++k;
            } else {
                j += period;
                k = 1;
            }
        } else {
            suffix = j++;
            k = period = 1;
        }
    }
    return {suffix + 1, period};
}

// The critical factorization: the later of the two maximal suffixes.
Factorization CriticalFactorization(const std::vector<BYTE>& p) {
    const Factorization ascending = MaximalSuffix(p, [](BYTE a, BYTE b) { return a < b; });
    const Factorization descending = MaximalSuffix(p, [](BYTE a, BYTE b) { return a > b; });
    return ascending.critical >= descending.critical ? ascending : descending;
}

}  // namespace

TwoWayMatcher::TwoWayMatcher(const BYTE* pattern, LONG length, bool caseSensitive)
    : pattern_(pattern, pattern + length), length_(length), folds_(!caseSensitive) {
    for (int c = 0; c < 256; ++c) fold_[size_t(c)] = caseSensitive ? BYTE(c) : kUpperFold[size_t(c)];
    for (BYTE& b : pattern_) b = fold_[b];
    const Factorization f = CriticalFactorization(pattern_);
    critical_ = f.critical;
    periodic_ = critical_ + f.period <= length_ &&
                std::equal(pattern_.begin(), pattern_.begin() + critical_, pattern_.begin() + f.period);
    // Without a true period the left half may be skipped past whole.
    period_ = periodic_ ? f.period : std::max(critical_, length_ - critical_) + 1;
}

LONG TwoWayMatcher::Find(const BYTE* text, LONG from, LONG end) const {
    if (length_ == 0) return from < end ? from : end;
    if (folds_) return FindWith(text, from, end, [this](BYTE b) { return fold_[b]; });
    return FindWith(text, from, end, [](BYTE b) { return b; });
}

template <typename Fold>
LONG TwoWayMatcher::FindWith(const BYTE* text, LONG from, LONG end, Fold fold) const {
    const LONG m = length_;
    const BYTE* const p = pattern_.data();
    // Pattern bytes before `memory` are known to match after a periodic shift.
    LONG memory = 0;
    for (LONG j = from; j < end;) {
        const BYTE* at = text + j;
        LONG i = std::max(critical_, memory);
        while (i < m && p[i] == fold(at[i])) ++i;
        if (i < m) {
            j += i - critical_ + 1;
            memory = 0;
            continue;
        }
        const LONG floor = periodic_ ? memory : 0;
        i = critical_;
        while (i > floor && p[i - 1] == fold(at[i - 1])) --i;
        if (i <= floor) return j;
        j += period_;
        memory = periodic_ ? m - period_ : 0;
    }
    return end;
}
