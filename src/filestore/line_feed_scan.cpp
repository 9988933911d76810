// One body per vector level, each compiled for its own instruction set
// (target attributes) so that the module itself stays baseline x86-64.
#include "filestore/line_feed_scan.h"

#include <immintrin.h>

#include <algorithm>

namespace linefeed {
namespace {

// Records a line start; the cursor has room for it.
inline void Put(IndexCursor& c, LONG start) {
    *c.next++ = start;
    c.longest = std::max(c.longest, start - c.lastStart);
    c.lastStart = start;
}

// Records the line feed at index i; false when there is no room for it.
inline bool Store(IndexCursor& c, LONG base, size_t i) {
    if (c.next == c.end) return false;
    Put(c, base + LONG(i) + 1);
    return true;
}

size_t CountScalar(const uint8_t* p, size_t n, size_t i = 0) {
    size_t count = 0;
    for (; i < n; ++i) count += p[i] == kLineFeed;
    return count;
}

size_t IndexScalar(const uint8_t* p, size_t n, LONG base, IndexCursor& c, size_t i = 0) {
    for (; i < n; ++i)
        if (p[i] == kLineFeed && !Store(c, base, i)) return i;
    return n;
}

// Bits of a lane mask, lowest first; false when one found no room.
inline bool StoreMask(IndexCursor& c, LONG base, size_t at, uint64_t mask, size_t* stoppedAt) {
    while (mask) {
        const size_t i = at + size_t(__builtin_ctzll(mask));
        if (!Store(c, base, i)) {
            *stoppedAt = i;
            return false;
        }
        mask &= mask - 1;
    }
    return true;
}

// Positions of the set bits of each byte value, for storing the line
// starts of eight lanes at once without a branch per line feed.
struct BitPositions {
    uint8_t at[8];
};
struct PositionTable {
    BitPositions entries[256];
};
constexpr PositionTable MakePositionTable() {
    PositionTable table{};
    for (int bits = 0; bits < 256; ++bits) {
        int n = 0;
        for (int b = 0; b < 8; ++b)
            if (bits & (1 << b)) table.entries[bits].at[n++] = uint8_t(b);
    }
    return table;
}
constexpr PositionTable kPositions = MakePositionTable();
static_assert(kPositions.entries[0x82].at[0] == 1 && kPositions.entries[0x82].at[1] == 7);

// Room for every lane of a 64-byte vector plus the entries a store writes
// past the last start (at most 16): the stores need no check of the room.
constexpr ptrdiff_t kUncheckedRoom = 64 + 16;
static_assert(size_t(kUncheckedRoom) == kMostWrittenPastTheCursor);

// Stores the line starts of a 64-lane mask at `next` (lane k's start is
// at + k) eight lanes at a time, from the table of bit positions; gives
// the entry after the last start. Entries past it may be written over.
__attribute__((target(KVFD_TARGET_AVX2))) inline LONG* StoreGroups(LONG* next, LONG at, uint64_t mask) {
    for (int g = 0; g < 8; ++g, mask >>= 8) {
        const unsigned bits = unsigned(mask & 0xFF);
        const __m256i lanes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPositions.entries[bits].at)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(next), _mm256_add_epi32(lanes, _mm256_set1_epi32(int(at + 8 * g))));
        next += _mm_popcnt_u32(bits);
    }
    return next;
}

// Up to two line feeds of a mask (most masks of ordinary text: a line of
// 100 bytes gives 0.64 a vector) stored without a branch: two stores
// always, the pointer moved by the count, so the number of lines in a
// vector costs no mispredicted branch.
__attribute__((target(KVFD_TARGET_AVX2))) inline LONG* StoreFew(LONG* next, LONG at, uint64_t mask) {
    next[0] = at + LONG(_tzcnt_u64(mask));
    next[1] = at + LONG(_tzcnt_u64(_blsr_u64(mask)));
    return next + _mm_popcnt_u64(mask);
}
constexpr unsigned kFew = 2;

// The same for a mask with room for kUncheckedRoom entries: a few line
// feeds (long lines) without a branch, more (short lines) by the level's
// dense store. The choice is stable within a file, so it predicts well.
template <class Lanes>
inline LONG* StoreLanes(LONG* next, LONG at, uint64_t mask) {
    return Lanes::Popcount(mask) > kFew ? Lanes::StoreDense(next, at, mask) : StoreFew(next, at, mask);
}

// Moves the cursor past the starts stored in [first, next), with the
// longest of their lines: the widest gap between neighbouring starts.
__attribute__((target(KVFD_TARGET_AVX2))) inline void SettleStarts(IndexCursor& c, const LONG* first, LONG* next) {
    const size_t count = size_t(next - first);
    if (count == 0) return;
    LONG longest = std::max(c.longest, first[0] - c.lastStart);
    size_t k = 1;
    __m256i widest = _mm256_setzero_si256();
    for (; k + 8 <= count; k += 8)
        widest = _mm256_max_epi32(widest, _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + k)),
                                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + k - 1))));
    alignas(32) LONG lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), widest);
    for (LONG lane : lanes) longest = std::max(longest, lane);
    for (; k < count; ++k) longest = std::max(longest, first[k] - first[k - 1]);
    c.next = next;
    c.longest = longest;
    c.lastStart = first[count - 1];
}

// Byte counters: each lane subtracts its compare result (-1 per line feed)
// for at most 255 steps, then the lanes are summed.
size_t CountSse2(const uint8_t* p, size_t n) {
    const __m128i lf = _mm_set1_epi8(char(kLineFeed));
    size_t count = 0, i = 0;
    while (i + 16 <= n) {
        __m128i lanes = _mm_setzero_si128();
        const size_t stop = std::min(n - 15, i + 255 * 16);
        for (; i < stop; i += 16)
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), lf));
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += size_t(_mm_cvtsi128_si64(sums)) + size_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
    return count + CountScalar(p, n, i);
}

size_t IndexSse2(const uint8_t* p, size_t n, LONG base, IndexCursor& c) {
    const __m128i lf = _mm_set1_epi8(char(kLineFeed));
    size_t i = 0, stoppedAt = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const uint64_t mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        if (mask && !StoreMask(c, base, i, mask, &stoppedAt)) return stoppedAt;
    }
    return IndexScalar(p, n, base, c, i);
}

__attribute__((target(KVFD_TARGET_AVX2))) size_t CountAvx2(const uint8_t* p, size_t n) {
    const __m256i lf = _mm256_set1_epi8(char(kLineFeed));
    size_t count = 0, i = 0;
    while (i + 32 <= n) {
        __m256i lanes = _mm256_setzero_si256();
        const size_t stop = std::min(n - 31, i + 255 * 32);
        for (; i < stop; i += 32)
            lanes = _mm256_sub_epi8(
                lanes, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), lf));
        const __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
        count += size_t(_mm256_extract_epi64(sums, 0)) + size_t(_mm256_extract_epi64(sums, 1)) +
                 size_t(_mm256_extract_epi64(sums, 2)) + size_t(_mm256_extract_epi64(sums, 3));
    }
    return count + CountScalar(p, n, i);
}

// Per level: the line feeds of 64 bytes as a lane mask, and the store of
// a mask with many of them, so that one indexing body serves both widths.
struct Avx2Lanes {
    __attribute__((target(KVFD_TARGET_AVX2))) static uint64_t LineFeeds(const uint8_t* p) {
        const __m256i lf = _mm256_set1_epi8(char(kLineFeed));
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        return uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lf)))) |
               uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lf)))) << 32;
    }
    __attribute__((target(KVFD_TARGET_AVX2))) static unsigned Popcount(uint64_t mask) {
        return unsigned(_mm_popcnt_u64(mask));
    }
    __attribute__((target(KVFD_TARGET_AVX2))) static LONG* StoreDense(LONG* next, LONG at, uint64_t mask) {
        return StoreGroups(next, at, mask);
    }
};
struct Avx512Lanes {
    __attribute__((target(KVFD_TARGET_AVX512))) static uint64_t LineFeeds(const uint8_t* p) {
        return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), _mm512_set1_epi8(char(kLineFeed)));
    }
    __attribute__((target(KVFD_TARGET_AVX512))) static unsigned Popcount(uint64_t mask) {
        return unsigned(_mm_popcnt_u64(mask));
    }
    // Sixteen lanes at a time, their starts packed by a compress (the
    // register form: the form that stores to memory is slow on some cores).
    __attribute__((target(KVFD_TARGET_AVX512))) static LONG* StoreDense(LONG* next, LONG at, uint64_t mask) {
        const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        for (int q = 0; q < 4; ++q, mask >>= 16) {
            const __mmask16 feeds = __mmask16(mask & 0xFFFF);
            const __m512i starts = _mm512_add_epi32(lanes, _mm512_set1_epi32(int(at + 16 * q)));
            _mm512_storeu_si512(next, _mm512_maskz_compress_epi32(feeds, starts));
            next += _mm_popcnt_u32(feeds);
        }
        return next;
    }
};

// While the room lasts, 64 lanes at a time without a check; the starts are
// kept in a local pointer (a store through the cursor's own could alias its
// fields and cost a reload per line feed). Near the room's end, one by one.
// It carries no target of its own: it is flattened into a caller that has
// the level's.
template <class Lanes>
inline size_t IndexWide(const uint8_t* p, size_t n, LONG base, IndexCursor& c) {
    LONG* const first = c.next;
    LONG* const end = c.end;
    LONG* next = first;
    size_t i = 0;
    // Each vector stores at most 64 starts, so the room is checked once for
    // as many vectors as it surely holds, not once a vector.
    for (ptrdiff_t room; i + 64 <= n && (room = end - next) >= kUncheckedRoom;)
        for (size_t stop = std::min(n - 63, i + size_t(room - kUncheckedRoom + 64) / 64 * 64); i < stop; i += 64)
            next = StoreLanes<Lanes>(next, base + LONG(i) + 1, Lanes::LineFeeds(p + i));
    SettleStarts(c, first, next);
    size_t stoppedAt = 0;
    for (; i + 64 <= n; i += 64) {
        const uint64_t mask = Lanes::LineFeeds(p + i);
        if (mask && !StoreMask(c, base, i, mask, &stoppedAt)) return stoppedAt;
    }
    return IndexScalar(p, n, base, c, i);
}

__attribute__((target(KVFD_TARGET_AVX2), flatten)) size_t IndexAvx2(const uint8_t* p, size_t n, LONG base,
                                                                  IndexCursor& c) {
    return IndexWide<Avx2Lanes>(p, n, base, c);
}

__attribute__((target(KVFD_TARGET_AVX512))) size_t CountAvx512(const uint8_t* p, size_t n) {
    const __m512i lf = _mm512_set1_epi8(char(kLineFeed));
    size_t count = 0, i = 0;
    for (; i + 64 <= n; i += 64)
        count += size_t(_mm_popcnt_u64(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + i), lf)));
    return count + CountScalar(p, n, i);
}

__attribute__((target(KVFD_TARGET_AVX512), flatten)) size_t IndexAvx512(const uint8_t* p, size_t n, LONG base,
                                                                      IndexCursor& c) {
    return IndexWide<Avx512Lanes>(p, n, base, c);
}

}  // namespace

size_t Count(SimdLevel level, const uint8_t* p, size_t n) {
    switch (level) {
    case SimdLevel::Avx512: return CountAvx512(p, n);
    case SimdLevel::Avx2: return CountAvx2(p, n);
    case SimdLevel::Sse2: return CountSse2(p, n);
    case SimdLevel::Scalar: break;
    }
    return CountScalar(p, n);
}

size_t Index(SimdLevel level, const uint8_t* p, size_t n, LONG base, IndexCursor& cursor) {
    switch (level) {
    case SimdLevel::Avx512: return IndexAvx512(p, n, base, cursor);
    case SimdLevel::Avx2: return IndexAvx2(p, n, base, cursor);
    case SimdLevel::Sse2: return IndexSse2(p, n, base, cursor);
    case SimdLevel::Scalar: break;
    }
    return IndexScalar(p, n, base, cursor);
}

}  // namespace linefeed
