#include "search/scan.h"

#include <algorithm>
#include <cstring>

#include "search/casefold.h"
#include "search/scan_resume.h"

namespace {

constexpr ScanResult kNotFound{false, 0};

// The file bytes that equal one pattern byte: (b | spread) == value. Under
// folding a letter's class is its two cases, which differ only in bit 0x20.
struct ByteClass {
    BYTE spread;
    BYTE value;
    bool Contains(BYTE b) const { return BYTE(b | spread) == value; }
};

constexpr bool CapitalsHaveBit5Clear() {
    for (int c = 0; c < 256; ++c)
        if (IsUpperLetter(BYTE(c)) && (c & 0x20)) return false;
    return true;
}
static_assert(CapitalsHaveBit5Clear());

ByteClass ClassOf(BYTE patternByte, bool caseSensitive) {
    BYTE upper = kUpperFold[patternByte];
    if (!caseSensitive && IsUpperLetter(upper)) return {0x20, BYTE(upper | 0x20)};
    return {0, patternByte};
}

struct Pattern {
    const BYTE* bytes;
    LONG length;
    bool caseSensitive;
    ByteClass first, second;  // second is used only for patterns of two or more bytes
};

Pattern MakePattern(const ScanRequest& request) {
    const BYTE* bytes = request.pattern;
    return {bytes, request.patternLength, request.caseSensitive,
            ClassOf(bytes[0], request.caseSensitive),
            ClassOf(request.patternLength > 1 ? bytes[1] : bytes[0], request.caseSensitive)};
}

// fileBytes[0, count) against the pattern from patternIndex on.
bool MatchesAt(const Pattern& pattern, const BYTE* fileBytes, LONG patternIndex, LONG count) {
    const BYTE* expected = pattern.bytes + patternIndex;
    if (pattern.caseSensitive) return std::memcmp(fileBytes, expected, size_t(count)) == 0;
    for (LONG k = 0; k < count; ++k)
        if (kUpperFold[fileBytes[k]] != kUpperFold[expected[k]]) return false;
    return true;
}

// Finds candidate starts 16 positions at a time: a position whose byte is in
// the first byte's class and whose next byte (when the chunk has one) is in
// the second's. Verification is left to the caller.
class CandidateFinder {
public:
    CandidateFinder(const Pattern& pattern, const BYTE* chunk, LONG n, LONG end)
        : first_(pattern.first), second_(pattern.second), pairs_(pattern.length > 1),
          chunk_(chunk), n_(n), end_(end) {}

    // The nearest candidate start at or after from, or end.
    LONG Next(LONG from) const {
        LONG i = from;
        const LONG lookahead = pairs_ ? 1 : 0;
        for (; i < end_ && i + kLanes + lookahead <= n_; i += kLanes) {
            Lanes hits = InClass(Load(i), first_);
            if (pairs_) hits &= InClass(Load(i + 1), second_);
            if (!AnyLane(hits)) continue;
            for (LONG lane = 0; lane < kLanes; ++lane)
                if (hits[lane]) return std::min(i + lane, end_);
        }
        for (; i < end_; ++i)
            if (first_.Contains(chunk_[i]) && (!pairs_ || i + 1 >= n_ || second_.Contains(chunk_[i + 1])))
                return i;
        return end_;
    }

private:
    static constexpr LONG kLanes = 16;
    using Lanes = BYTE __attribute__((vector_size(16)));

    Lanes Load(LONG index) const {
        Lanes lanes;
        std::memcpy(&lanes, chunk_ + index, sizeof lanes);
        return lanes;
    }
    static Lanes InClass(Lanes bytes, ByteClass byteClass) {
        return Lanes((bytes | byteClass.spread) == byteClass.value);
    }
    static bool AnyLane(Lanes lanes) {
        uint64_t halves[2];
        std::memcpy(halves, &lanes, sizeof halves);
        return (halves[0] | halves[1]) != 0;
    }

    ByteClass first_, second_;
    bool pairs_;
    const BYTE* chunk_;
    LONG n_, end_;
};

enum class ChunkOutcome { Match, CutByEdge, Exhausted, PastLimit };
struct ChunkScan {
    ChunkOutcome outcome;
    LONG index;
};

// Candidates start at indices first .. candidateEnd - 1 (the limit); the
// first one that matches whole or runs into the chunk's end decides.
ChunkScan ScanChunk(const Pattern& pattern, const BYTE* chunk, LONG n, LONG first,
                    int64_t candidateEnd) {
    if (first >= n) return {ChunkOutcome::Exhausted, n};
    LONG end = LONG(std::clamp<int64_t>(candidateEnd, first, n));
    CandidateFinder finder(pattern, chunk, n, end);
    for (LONG i = finder.Next(first); i < end; i = finder.Next(i + 1)) {
        LONG room = n - i;
        if (room >= pattern.length) {
            if (MatchesAt(pattern, chunk + i + 1, 1, pattern.length - 1))
                return {ChunkOutcome::Match, i};
        } else if (MatchesAt(pattern, chunk + i + 1, 1, room - 1)) {
            return {ChunkOutcome::CutByEdge, i};
        }
    }
    return {end < n ? ChunkOutcome::PastLimit : ChunkOutcome::Exhausted, end};
}

enum class CandidateCheck { Matched, Mismatched, CannotComplete };

// A candidate at the base of a chunk that filled the chunk with its first
// matched bytes: the rest is compared through further reads.
CandidateCheck MatchAcrossChunks(const Pattern& pattern, ScanSource& source, BYTE* buffer,
                                 LONG candidate, LONG matched, LONG totalBytes) {
    int64_t offset = int64_t(candidate) + matched;
    for (;;) {
        LONG wanted = std::min<LONG>(kSearchChunkSize, pattern.length - matched);
        LONG got = source.ReadAt(LONG(offset), buffer, wanted);
        if (got < 0) return CandidateCheck::CannotComplete;
        LONG take = std::min(got, pattern.length - matched);
        if (!MatchesAt(pattern, buffer, matched, take)) return CandidateCheck::Mismatched;
        matched += take;
        if (matched == pattern.length) return CandidateCheck::Matched;
        offset += got;
        if (got == 0 || offset >= totalBytes) return CandidateCheck::CannotComplete;
    }
}

}  // namespace

ScanResult ScanForward(const ScanRequest& request, ScanSource& source, BYTE* buffer) {
    if (request.patternLength == 0 || request.start > request.totalBytes) return kNotFound;
    Pattern pattern = MakePattern(request);
    LONG base = FirstChunkBase(source, request.start);
    int64_t position = request.start;
    for (;;) {
        LONG n = source.ReadAt(base, buffer, kSearchChunkSize);
        if (n < 0) return kNotFound;
        int64_t candidateEnd = request.findLimit > 0 ? int64_t(request.findLimit) - base + 1 : n;
        ChunkScan scan = ScanChunk(pattern, buffer, n, StartIndex(base, position), candidateEnd);
        switch (scan.outcome) {
        case ChunkOutcome::Match:
            return {true, base + scan.index};
        case ChunkOutcome::PastLimit:
            return kNotFound;
        case ChunkOutcome::CutByEdge: {
            if (int64_t(base) + n >= request.totalBytes) return kNotFound;
            LONG candidate = base + scan.index;
            LONG next = ResumeBase(source, base, candidate);
            position = candidate;
            if (next == base) {
                switch (MatchAcrossChunks(pattern, source, buffer, candidate, n, request.totalBytes)) {
                case CandidateCheck::Matched: return {true, candidate};
                case CandidateCheck::CannotComplete: return kNotFound;
                case CandidateCheck::Mismatched: break;
                }
                next = candidate + 1;
                position = candidate + 1;
            }
            base = next;
            break;
        }
        case ChunkOutcome::Exhausted: {
            if (n < kSearchChunkSize) return kNotFound;
            int64_t resume = int64_t(base) + n;
            // Bytes past the indexed length (a file that grew) have no line to resume from.
            if (resume > request.totalBytes) return kNotFound;
            position = resume;
            base = ResumeBase(source, base, LONG(resume));
            break;
        }
        }
    }
}
