#include "line_count.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace logscan {

int64_t CountLineFeeds(const char* data, size_t size) {
    int64_t count = 0;
    size_t at = 0;
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    // Up to 255 rounds of byte counters before they are summed, so none wraps.
    while (size - at >= 16) {
        __m128i counters = _mm_setzero_si128();
        const size_t rounds = std::min<size_t>((size - at) / 16, 255);
        for (size_t r = 0; r < rounds; ++r, at += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(bytes, feed));
        }
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        count += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
    }
#endif
    for (; at < size; ++at) count += data[at] == '\n';
    return count;
}

}  // namespace logscan
