#include "search/scan.h"

#include <algorithm>
#include <cstring>

#include "search/casefold.h"
#include "search/scan_resume.h"

namespace {

constexpr ScanResult kNotFound{false, 0};

struct Pattern {
    const BYTE* bytes;
    LONG length;
    bool caseSensitive;
    // The file bytes that can start a candidate: under folding a letter has
    // its two cases, any other byte only itself.
    BYTE firstForms[2];
    int firstFormCount;
};

Pattern MakePattern(const ScanRequest& request) {
    Pattern pattern{request.pattern, request.patternLength, request.caseSensitive,
                    {request.pattern[0], 0}, 1};
    if (!request.caseSensitive) {
        BYTE upper = kUpperFold[request.pattern[0]];
        pattern.firstForms[0] = upper;
        if (IsUpperLetter(upper)) {
            pattern.firstForms[1] = BYTE(upper + 0x20);
            pattern.firstFormCount = 2;
        }
    }
    return pattern;
}

// fileBytes[0, count) against the pattern from patternIndex on.
bool MatchesAt(const Pattern& pattern, const BYTE* fileBytes, LONG patternIndex, LONG count) {
    const BYTE* expected = pattern.bytes + patternIndex;
    if (pattern.caseSensitive) return std::memcmp(fileBytes, expected, size_t(count)) == 0;
    for (LONG k = 0; k < count; ++k)
        if (kUpperFold[fileBytes[k]] != kUpperFold[expected[k]]) return false;
    return true;
}

// Next index whose byte can start a candidate. Each case form keeps its
// last memchr hit, so a chunk is swept about once per form.
class FirstByteFinder {
public:
    FirstByteFinder(const Pattern& pattern, const BYTE* chunk, LONG end)
        : pattern_(pattern), chunk_(chunk), end_(end) {}

    // The nearest candidate start at or after from, or end.
    LONG Next(LONG from) {
        LONG nearest = end_;
        for (int k = 0; k < pattern_.firstFormCount; ++k) {
            if (cached_[k] < from) cached_[k] = Find(from, pattern_.firstForms[k]);
            nearest = std::min(nearest, cached_[k]);
        }
        return nearest;
    }

private:
    LONG Find(LONG from, BYTE value) const {
        if (from >= end_) return end_;
        const void* hit = std::memchr(chunk_ + from, value, size_t(end_ - from));
        return hit ? LONG(static_cast<const BYTE*>(hit) - chunk_) : end_;
    }

    const Pattern& pattern_;
    const BYTE* chunk_;
    LONG end_;
    LONG cached_[2] = {-1, -1};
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
    FirstByteFinder finder(pattern, chunk, end);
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
