// One body per vector level, each compiled for its own instruction set.
#include "search/candidate_filter.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "search/casefold.h"

namespace {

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
    if (c >= 'a' && c <= 'z') return (c == 'q' || c == 'x' || c == 'z' || c == 'j') ? 1 : 15;
    if (c >= '0' && c <= '9') return 25;
    if (c >= 'A' && c <= 'Z') return (c == 'Q' || c == 'X' || c == 'Z' || c == 'J') ? 1 : 6;
    if (c == '\n' || c == '.' || c == ',' || c == ':' || c == '-' || c == '/' || c == '=' || c == '"') return 12;
    if (c == '\r' || c == '\t' || c == 0) return 8;
    if (c > ' ' && c < 0x7F) return 4;
    return 1;
}

int CommonnessOf(ByteClass byteClass) {
    const BYTE a = byteClass.value, b = BYTE(byteClass.value & ~byteClass.spread);
    return a == b ? Commonness(a) : Commonness(a) + Commonness(b);
}

inline bool AllProbesAt(const CandidateFilter& f, const BYTE* chunk, LONG i) {
    for (int k = 0; k < CandidateFilter::kProbes; ++k)
        if (!f.byteClass[k].Contains(chunk[i + f.offset[k]])) return false;
    return true;
}

LONG NextScalar(const CandidateFilter& f, const BYTE* chunk, LONG i, LONG stop) {
    for (; i < stop; ++i)
        if (AllProbesAt(f, chunk, i)) return i;
    return stop;
}

LONG NextSse2(const CandidateFilter& f, const BYTE* chunk, LONG i, LONG stop) {
    constexpr int kProbes = CandidateFilter::kProbes;
    __m128i spread[kProbes], value[kProbes];
    for (int k = 0; k < kProbes; ++k) {
        spread[k] = _mm_set1_epi8(char(f.byteClass[k].spread));
        value[k] = _mm_set1_epi8(char(f.byteClass[k].value));
    }
    for (; i + 16 <= stop; i += 16) {
        unsigned hits = 0xFFFF;
        for (int k = 0; k < kProbes; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + i + f.offset[k]));
            hits &= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(v, spread[k]), value[k])));
        }
        if (hits) return i + LONG(__builtin_ctz(hits));
    }
    return NextScalar(f, chunk, i, stop);
}

__attribute__((target("avx2,bmi"))) LONG NextAvx2(const CandidateFilter& f, const BYTE* chunk, LONG i, LONG stop) {
    constexpr int kProbes = CandidateFilter::kProbes;
    __m256i spread[kProbes], value[kProbes];
    const BYTE* probe[kProbes];
    for (int k = 0; k < kProbes; ++k) {
        spread[k] = _mm256_set1_epi8(char(f.byteClass[k].spread));
        value[k] = _mm256_set1_epi8(char(f.byteClass[k].value));
        probe[k] = chunk + f.offset[k];
    }
    for (; i + 32 <= stop; i += 32) {
        __m256i all = _mm256_set1_epi8(char(0xFF));
        for (int k = 0; k < kProbes; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(probe[k] + i));
            all = _mm256_and_si256(all, _mm256_cmpeq_epi8(_mm256_or_si256(v, spread[k]), value[k]));
        }
        const unsigned hits = unsigned(_mm256_movemask_epi8(all));
        if (hits) return i + LONG(_tzcnt_u32(hits));
    }
    return NextScalar(f, chunk, i, stop);
}

__attribute__((target("avx512f,avx512bw,bmi"))) LONG NextAvx512(const CandidateFilter& f, const BYTE* chunk, LONG i,
                                                               LONG stop) {
    constexpr int kProbes = CandidateFilter::kProbes;
    __m512i spread[kProbes], value[kProbes];
    for (int k = 0; k < kProbes; ++k) {
        spread[k] = _mm512_set1_epi8(char(f.byteClass[k].spread));
        value[k] = _mm512_set1_epi8(char(f.byteClass[k].value));
    }
    for (; i + 64 <= stop; i += 64) {
        __mmask64 hits = ~__mmask64(0);
        for (int k = 0; k < kProbes; ++k)
            hits &= _mm512_cmpeq_epi8_mask(_mm512_or_si512(_mm512_loadu_si512(chunk + i + f.offset[k]), spread[k]),
                                           value[k]);
        if (hits) return i + LONG(_tzcnt_u64(hits));
    }
    return NextScalar(f, chunk, i, stop);
}

}  // namespace

ByteClass ClassOf(BYTE patternByte, bool caseSensitive) {
    const BYTE upper = kUpperFold[patternByte];
    if (!caseSensitive && IsUpperLetter(upper)) return {0x20, BYTE(upper | 0x20)};
    return {0, patternByte};
}

CandidateFilter MakeCandidateFilter(const BYTE* pattern, LONG length, bool caseSensitive) {
    CandidateFilter filter{};
    // The rarest offsets whose classes differ from those already chosen: a
    // class probed twice filters nothing in text made of it (`e e e` among
    // lines of `e`). A tie goes to the earlier offset; a pattern with fewer
    // classes than probes repeats them.
    int chosen = 0;
    for (; chosen < CandidateFilter::kProbes; ++chosen) {
        LONG best = -1;
        int bestCommonness = 0;
        for (LONG j = 0; j < length; ++j) {
            const ByteClass byteClass = ClassOf(pattern[j], caseSensitive);
            if (std::any_of(filter.byteClass, filter.byteClass + chosen,
                            [&](ByteClass taken) { return taken == byteClass; }))
                continue;
            const int c = CommonnessOf(byteClass);
            if (best < 0 || c < bestCommonness) {
                best = j;
                bestCommonness = c;
            }
        }
        if (best < 0) break;
        filter.offset[chosen] = best;
        filter.byteClass[chosen] = ClassOf(pattern[best], caseSensitive);
    }
    if (chosen == 0) return filter;
    for (int k = chosen; k < CandidateFilter::kProbes; ++k) {
        filter.offset[k] = filter.offset[k % chosen];
        filter.byteClass[k] = filter.byteClass[k % chosen];
    }
    return filter;
}

LONG NextCandidate(SimdLevel level, const CandidateFilter& filter, const BYTE* chunk, LONG from, LONG stop) {
    switch (level) {
    case SimdLevel::Avx512: return NextAvx512(filter, chunk, from, stop);
    case SimdLevel::Avx2: return NextAvx2(filter, chunk, from, stop);
    case SimdLevel::Sse2: return NextSse2(filter, chunk, from, stop);
    case SimdLevel::Scalar: break;
    }
    return NextScalar(filter, chunk, from, stop);
}
