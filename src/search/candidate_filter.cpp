// One body per vector level, each compiled for its own instruction set.
#include "search/candidate_filter.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "search/casefold.h"

namespace {

// The folded probe ORs 0x20 into a file byte and compares once. That joins a capital with its
// small letter only if the capital has the bit clear, since adding 0x20 would otherwise carry into
// higher bits.
constexpr bool CapitalsHaveBit5Clear() {
    for (int c = 0; c < 256; ++c)
        if (IsUpperLetter(BYTE(c)) && (c & 0x20)) return false;
    return true;
}
static_assert(CapitalsHaveBit5Clear());

// How often a byte turns up in text, logs and source, roughly, in parts
// per thousand: enough to tell a rare probe from a common one.
constexpr int Commonness(BYTE c) {
    if (c == ' ') return 160;
    if (c == 'e') return 90;
    if (c == 't' || c == 'a' || c == 'o' || c == 'i' || c == 'n') return 60;
    if (c == 's' || c == 'r' || c == 'h' || c == 'l') return 45;
    if (c == 'd' || c == 'c' || c == 'u' || c == 'm') return 30;
    // The commoner letters have returned above, so 15 is for the leftover small letters only;
    // moving this range test up would swallow them.
    if (c >= 'a' && c <= 'z') return (c == 'q' || c == 'x' || c == 'z' || c == 'j') ? 1 : 15;
    if (c >= '0' && c <= '9') return 25;
    if (c >= 'A' && c <= 'Z') return (c == 'Q' || c == 'X' || c == 'Z' || c == 'J') ? 1 : 6;
    if (c == '\n' || c == '.' || c == ',' || c == ':' || c == '-' || c == '/' || c == '=' || c == '"') return 12;
    if (c == '\r' || c == '\t' || c == 0) return 8;
    if (c > ' ' && c < 0x7F) return 4;
    // Control bytes not named above, and everything from 0x7F up, count as rarest.
    return 1;
}

// A folded letter passes in both cases, so its two frequencies add up: folded e costs 90 + 6 = 96,
// exact e just 90. With spread 0 both bytes are the same and count once.
int CommonnessOf(ByteClass byteClass) {
    const BYTE a = byteClass.value, b = BYTE(byteClass.value & ~byteClass.spread);
    return a == b ? Commonness(a) : Commonness(a) + Commonness(b);
}

// Stops at the first probe that fails. MakeCandidateFilter puts the rarest byte in slot 0, so most
// positions cost one test. Passing is necessary for a match but not sufficient; the caller still
// compares the whole pattern.
inline bool AllProbesAt(const CandidateFilter& f, const BYTE* chunk, LONG i) {
    for (int k = 0; k < CandidateFilter::kProbes; ++k)
        if (!f.byteClass[k].Contains(chunk[i + f.offset[k]])) return false;
    return true;
}

// Also finishes the tail of the vector versions, where fewer positions than one vector remain.
LONG NextScalar(const CandidateFilter& f, const BYTE* chunk, LONG i, LONG stop) {
    for (; i < stop; ++i)
        if (AllProbesAt(f, chunk, i)) return i;
    return stop;
}

uint64_t Mask64Scalar(const CandidateFilter& f, const BYTE* chunk, LONG i) {
    uint64_t mask = 0;
    // The cast to 64 bits comes before the shift, as j goes up to 63 and an int would be too
    // narrow.
    for (int j = 0; j < 64; ++j) mask |= uint64_t(AllProbesAt(f, chunk, i + j)) << j;
    return mask;
}

constexpr int kProbes = CandidateFilter::kProbes;

// Each level: its probes loaded into registers once a call, and the mask of
// the positions of one vector whose probes all pass.
struct Sse2Probes {
    __m128i spread[kProbes], value[kProbes];
    // Chunk start plus the probe's offset, so that loading at probe[k] + i puts the byte tested
    // for position i + j in lane j for every probe. For offset 5 and position 10, that is chunk
    // byte 15.
    const BYTE* probe[kProbes];
};

inline Sse2Probes LoadSse2(const CandidateFilter& f, const BYTE* chunk) {
    Sse2Probes p;
    for (int k = 0; k < kProbes; ++k) {
        p.spread[k] = _mm_set1_epi8(char(f.byteClass[k].spread));
        p.value[k] = _mm_set1_epi8(char(f.byteClass[k].value));
        p.probe[k] = chunk + f.offset[k];
    }
    return p;
}

// Bit j of the result stands for position i + j. The probes' masks can be ANDed because their
// lanes all refer to the same positions.
inline unsigned HitsSse2(const Sse2Probes& p, LONG i) {
    // One set bit for each of the 16 lanes; each probe can only clear bits.
    unsigned hits = 0xFFFF;
    for (int k = 0; k < kProbes; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.probe[k] + i));
        hits &= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(v, p.spread[k]), p.value[k])));
    }
    return hits;
}

LONG NextSse2(const CandidateFilter& f, const BYTE* chunk, LONG i, LONG stop) {
    const Sse2Probes p = LoadSse2(f, chunk);
    // Only whole vectors of positions before stop are tested, so a hit is below stop and no load
    // passes the readable limit the header gives. With i = 0 and stop = 40, two vectors cover 0 to
    // 31 and the scalar loop takes 32 to 39.
    for (; i + 16 <= stop; i += 16)
        if (const unsigned hits = HitsSse2(p, i)) return i + LONG(__builtin_ctz(hits));
    return NextScalar(f, chunk, i, stop);
}

uint64_t Mask64Sse2(const CandidateFilter& f, const BYTE* chunk, LONG i) {
    const Sse2Probes p = LoadSse2(f, chunk);
    uint64_t mask = 0;
    // Four vectors of 16 positions fill the word from the low end: q = 2 tests i + 32 to i + 47
    // and lands in bits 32 to 47.
    for (int q = 0; q < 4; ++q) mask |= uint64_t(HitsSse2(p, i + 16 * q)) << (16 * q);
    return mask;
}

struct Avx2Probes {
    __m256i spread[kProbes], value[kProbes];
    const BYTE* probe[kProbes];
};

// Forced inlining keeps the probes in registers across the caller's loop. A caller must itself be
// compiled for at least avx2, or the compiler rejects the inlining.
__attribute__((target("avx2"), always_inline)) inline Avx2Probes LoadAvx2(const CandidateFilter& f, const BYTE* chunk) {
    Avx2Probes p;
    for (int k = 0; k < kProbes; ++k) {
        p.spread[k] = _mm256_set1_epi8(char(f.byteClass[k].spread));
        p.value[k] = _mm256_set1_epi8(char(f.byteClass[k].value));
        p.probe[k] = chunk + f.offset[k];
    }
    return p;
}

__attribute__((target("avx2"), always_inline)) inline unsigned HitsAvx2(const Avx2Probes& p, LONG i) {
    __m256i all = _mm256_set1_epi8(char(0xFF));
    for (int k = 0; k < kProbes; ++k) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.probe[k] + i));
        all = _mm256_and_si256(all, _mm256_cmpeq_epi8(_mm256_or_si256(v, p.spread[k]), p.value[k]));
    }
    // The intrinsic returns an int that is negative when lane 31 hits. Making it unsigned here
    // keeps Mask64Avx2 from sign-extending it over the upper 32 positions.
    return unsigned(_mm256_movemask_epi8(all));
}

// The target adds bmi for _tzcnt_u32; the count is taken only of a nonzero mask, so it is a lane
// number from 0 to 31.
__attribute__((target("avx2,bmi"))) LONG NextAvx2(const CandidateFilter& f, const BYTE* chunk, LONG i, LONG stop) {
    const Avx2Probes p = LoadAvx2(f, chunk);
    for (; i + 32 <= stop; i += 32)
        if (const unsigned hits = HitsAvx2(p, i)) return i + LONG(_tzcnt_u32(hits));
    return NextScalar(f, chunk, i, stop);
}

__attribute__((target("avx2"))) uint64_t Mask64Avx2(const CandidateFilter& f, const BYTE* chunk, LONG i) {
    const Avx2Probes p = LoadAvx2(f, chunk);
    return uint64_t(HitsAvx2(p, i)) | uint64_t(HitsAvx2(p, i + 32)) << 32;
}

struct Avx512Probes {
    __m512i spread[kProbes], value[kProbes];
    const BYTE* probe[kProbes];
};

__attribute__((target("avx512f,avx512bw"), always_inline)) inline Avx512Probes LoadAvx512(const CandidateFilter& f,
                                                                                           const BYTE* chunk) {
    Avx512Probes p;
    for (int k = 0; k < kProbes; ++k) {
        p.spread[k] = _mm512_set1_epi8(char(f.byteClass[k].spread));
        p.value[k] = _mm512_set1_epi8(char(f.byteClass[k].value));
        p.probe[k] = chunk + f.offset[k];
    }
    return p;
}

// The byte compare yields a 64-bit mask directly, without a movemask step; it is what needs
// avx512bw besides avx512f.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline uint64_t HitsAvx512(const Avx512Probes& p, LONG i) {
    __mmask64 hits = ~__mmask64(0);
    for (int k = 0; k < kProbes; ++k)
        hits &= _mm512_cmpeq_epi8_mask(_mm512_or_si512(_mm512_loadu_si512(p.probe[k] + i), p.spread[k]), p.value[k]);
    return hits;
}

__attribute__((target("avx512f,avx512bw,bmi"))) LONG NextAvx512(const CandidateFilter& f, const BYTE* chunk, LONG i,
                                                               LONG stop) {
    const Avx512Probes p = LoadAvx512(f, chunk);
    for (; i + 64 <= stop; i += 64)
        if (const uint64_t hits = HitsAvx512(p, i)) return i + LONG(_tzcnt_u64(hits));
    return NextScalar(f, chunk, i, stop);
}

// One vector covers all 64 positions, so a single round of probes is the whole answer.
__attribute__((target("avx512f,avx512bw"))) uint64_t Mask64Avx512(const CandidateFilter& f, const BYTE* chunk, LONG i) {
    return HitsAvx512(LoadAvx512(f, chunk), i);
}

}  // namespace

// Folded k (0x6B) becomes spread 0x20, value 0x6B: both 0x4B and 0x6B give 0x6B after the OR.
// Non-letters keep spread 0 even when folding, otherwise the OR would also admit a byte that is
// not their equal.
ByteClass ClassOf(BYTE patternByte, bool caseSensitive) {
    const BYTE upper = kUpperFold[patternByte];
    if (!caseSensitive && IsUpperLetter(upper)) return {0x20, BYTE(upper | 0x20)};
    return {0, patternByte};
}

namespace {

// The rarest offset of the pattern that `allowed` lets through (a tie goes
// to the earlier offset), or -1.
template <typename Allowed>
LONG RarestOffset(const BYTE* pattern, LONG length, bool caseSensitive, Allowed allowed) {
    LONG best = -1;
    int bestCommonness = 0;
    for (LONG j = 0; j < length; ++j) {
        const ByteClass byteClass = ClassOf(pattern[j], caseSensitive);
        if (!allowed(j, byteClass)) continue;
        const int c = CommonnessOf(byteClass);
        // The sign of best marks that nothing is chosen yet, so the first allowed offset is taken
        // whatever its commonness.
        if (best < 0 || c < bestCommonness) {
            best = j;
            bestCommonness = c;
        }
    }
    return best;
}

}  // namespace

CandidateFilter MakeCandidateFilter(const BYTE* pattern, LONG length, bool caseSensitive) {
    CandidateFilter filter{};
    // First the rarest offsets whose classes differ from those chosen: a
    // class probed twice filters nothing in text made of it (`e e e` among
    // lines of `e`). Then, while the pattern has offsets left, the rarest of
    // them: in text of few bytes each further offset halves the candidates.
    // A pattern shorter than the probes repeats them.
    int chosen = 0;
    // The first pass rules out an offset whose class is already probed, the second only the offset
    // itself.
    auto taken = [&](LONG j, ByteClass byteClass, bool byClass) {
        for (int k = 0; k < chosen; ++k)
            if (filter.offset[k] == j || (byClass && filter.byteClass[k] == byteClass)) return true;
        return false;
    };
    // For a case-sensitive eel, the first pass takes l at offset 2 (45), then e at 0 (90), and
    // finds no third class. The second pass adds the e at offset 1, giving offsets 2, 0, 1.
    for (bool byClass : {true, false}) {
        while (chosen < CandidateFilter::kProbes) {
            const LONG best = RarestOffset(pattern, length, caseSensitive,
                                           [&](LONG j, ByteClass c) { return !taken(j, c, byClass); });
            if (best < 0) break;
            filter.offset[chosen] = best;
            filter.byteClass[chosen] = ClassOf(pattern[best], caseSensitive);
            ++chosen;
        }
    }
    // An empty pattern has no offset to repeat, and the modulo below would divide by zero.
    if (chosen == 0) return filter;
    // A two-byte pattern fills slot 2 from slot 0. The repeat changes no result, and the vector
    // loops can run a fixed number of probes.
    for (int k = chosen; k < CandidateFilter::kProbes; ++k) {
        filter.offset[k] = filter.offset[k % chosen];
        filter.byteClass[k] = filter.byteClass[k % chosen];
    }
    return filter;
}

// The level must be one the running CPU supports, as the chosen body uses its instructions
// unchecked. All levels give the same mask.
uint64_t CandidateMask64(SimdLevel level, const CandidateFilter& filter, const BYTE* chunk, LONG from) {
    switch (level) {
    case SimdLevel::Avx512: return Mask64Avx512(filter, chunk, from);
    case SimdLevel::Avx2: return Mask64Avx2(filter, chunk, from);
    case SimdLevel::Sse2: return Mask64Sse2(filter, chunk, from);
    case SimdLevel::Scalar: break;
    }
    return Mask64Scalar(filter, chunk, from);
}

// Returns the same position at every level; the level only sets how many positions one step tests.
LONG NextCandidate(SimdLevel level, const CandidateFilter& filter, const BYTE* chunk, LONG from, LONG stop) {
    switch (level) {
    case SimdLevel::Avx512: return NextAvx512(filter, chunk, from, stop);
    case SimdLevel::Avx2: return NextAvx2(filter, chunk, from, stop);
    case SimdLevel::Sse2: return NextSse2(filter, chunk, from, stop);
    case SimdLevel::Scalar: break;
    }
    return NextScalar(filter, chunk, from, stop);
}
