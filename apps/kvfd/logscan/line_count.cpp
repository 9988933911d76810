/*
 * Counts line feeds by turning each 64 bytes into a mask with one bit per byte, so that a count is
 * a popcount and the count before a position is a popcount of the bits below it. Walk holds the
 * loop once and takes the way to build and count masks as template arguments. LineFeedsBefore
 * chooses between the baseline and the AVX2 form by the processor it runs on.
 */
#include "line_count.h"

#include <algorithm>
#include <bit>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace logscan {
namespace {

constexpr size_t kStep = 64;

uint64_t FeedMaskPlain(const char* data) {
    uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    for (size_t k = 0; k < kStep; k += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k));
        mask |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)))) << k;
    }
#else
    for (size_t k = 0; k < kStep; ++k) mask |= uint64_t(data[k] == '\n') << k;
#endif
    return mask;
}

// Walks the bytes 64 at a time as a mask of their line feeds; a position
// inside a step takes the feeds of the mask below it.
template <uint64_t (*FeedMask)(const char*), int (*PopCount)(uint64_t)>
inline int64_t Walk(const char* data, size_t size, std::span<int64_t> positions) {
    int64_t count = 0;
    size_t next = 0, at = 0;
    for (; size - at >= kStep; at += kStep) {
        const uint64_t mask = FeedMask(data + at);
        // Each position is overwritten by its count as next passes it. Positions must rise: one
        // lying before at would make the subtraction wrap. Inside a step the offset is 0 to 63,
        // which keeps the shift defined.
        for (; next < positions.size() && size_t(positions[next]) < at + kStep; ++next)
            positions[next] = count + PopCount(mask & ((uint64_t(1) << (size_t(positions[next]) - at)) - 1));
        count += PopCount(mask);
    }
    // FeedMask reads a full 64 bytes, so the rest is copied into a zeroed buffer; the zeros add no
    // feeds.
    const uint64_t tail = size > at ? [&] {
        char last[kStep] = {};
        std::copy(data + at, data + size, last);
        return FeedMask(last);
    }() : 0;
    // For "a\nb\nc" the tail mask is 0b1010: position 2 becomes 1, and position 5, the size
    // itself, becomes 2.
    for (; next < positions.size(); ++next)
        positions[next] = count + PopCount(tail & ((uint64_t(1) << (size_t(positions[next]) - at)) - 1));
    return count + PopCount(tail);
}

int PopCountPlain(uint64_t mask) { return std::popcount(mask); }

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline uint64_t FeedMaskAvx2(const char* data) {
    const __m256i feed = _mm256_set1_epi8('\n');
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32));
    // Without the cast through uint32_t, a feed in byte 31 would make the int negative and its
    // sign would fill the upper half.
    return uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, feed)))) |
           uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, feed)))) << 32;
}

__attribute__((target("popcnt"))) inline int PopCountHard(uint64_t mask) { return int(_mm_popcnt_u64(mask)); }

// Flattening brings Walk and its helpers into this body, so the loop itself is built with AVX2 and
// popcnt.
[[gnu::flatten]] __attribute__((target("avx2,popcnt"))) int64_t WalkAvx2(const char* data, size_t size,
                                                                         std::span<int64_t> positions) {
    return Walk<FeedMaskAvx2, PopCountHard>(data, size, positions);
}
#endif

using Walker = int64_t (*)(const char*, size_t, std::span<int64_t>);

Walker ChooseWalker() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return WalkAvx2;
#endif
    return LineFeedsBeforeBaseline;
}

}  // namespace

[[gnu::flatten]] int64_t LineFeedsBeforeBaseline(const char* data, size_t size, std::span<int64_t> positions) {
    return Walk<FeedMaskPlain, PopCountPlain>(data, size, positions);
}

int64_t LineFeedsBefore(const char* data, size_t size, std::span<int64_t> positions) {
    // The processor is asked once, on the first call.
    static const Walker walker = ChooseWalker();
    return walker(data, size, positions);
}

}  // namespace logscan
