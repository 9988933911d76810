// Line-feed scans over a chunk, sixteen bytes at a time: loading runs at
// memory speed without a call per byte or per line.
#pragma once
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace linefeed {

constexpr uint8_t kLineFeed = 0x0A;

inline size_t Count(const uint8_t* p, size_t n) {
    size_t count = 0, i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8(char(kLineFeed));
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        count += size_t(__builtin_popcount(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))));
    }
#endif
    for (; i < n; ++i) count += p[i] == kLineFeed;
    return count;
}

// Calls onLineFeed(index) for each line feed in order; it returns false to stop.
// Returns false when stopped early.
template <typename OnLineFeed>
bool ForEach(const uint8_t* p, size_t n, OnLineFeed&& onLineFeed) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8(char(kLineFeed));
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        while (mask) {
            if (!onLineFeed(i + size_t(__builtin_ctz(mask)))) return false;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < n; ++i)
        if (p[i] == kLineFeed && !onLineFeed(i)) return false;
    return true;
}

}  // namespace linefeed
