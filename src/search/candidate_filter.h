// The search's candidate filter: a few probes at offsets into the pattern
// (its rarest bytes, each of its own class), each a class of file bytes,
// tested for many positions at once at the vector level the CPU has. Under
// folding a letter's class is its two cases, which differ only in bit 0x20,
// so the folded test costs one OR more than the exact one.
#pragma once
#include <cstdint>

#include "simd/simd_level.h"
#include "kv16/types.h"
#include "search/casefold.h"  // PatternMatches, for the candidates' check

// The file bytes that equal one pattern byte: (b | spread) == value.
struct ByteClass {
    BYTE spread;
    BYTE value;
    bool Contains(BYTE b) const { return BYTE(b | spread) == value; }
    bool operator==(const ByteClass&) const = default;
};

struct CandidateFilter {
    static constexpr int kProbes = 3;
    LONG offset[kProbes];  // into the pattern; repeated when it has fewer classes
    ByteClass byteClass[kProbes];
};

// The class of a pattern byte under the case rule.
ByteClass ClassOf(BYTE patternByte, bool caseSensitive);
// Probes at the pattern's rarest bytes in ordinary text, one per class.
CandidateFilter MakeCandidateFilter(const BYTE* pattern, LONG length, bool caseSensitive);

// First position i in [from, stop) whose bytes at i + offset[k] are all in
// their classes, or stop. Bytes up to stop - 1 + the largest offset must be
// readable.
LONG NextCandidate(SimdLevel level, const CandidateFilter& filter, const BYTE* chunk, LONG from, LONG stop);
// Bit j set where position from + j passes every probe, for j in [0, 64):
// where candidates are dense, one call serves many. Bytes up to from + 63 +
// the largest offset must be readable.
uint64_t CandidateMask64(SimdLevel level, const CandidateFilter& filter, const BYTE* chunk, LONG from);
