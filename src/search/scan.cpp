#include "search/scan.h"

#include <algorithm>

#include "search/pattern_search.h"
#include "search/scan_resume.h"

namespace {

constexpr ScanResult kNotFound{false, 0};
constexpr ScanResult kReadFailed{false, 0, true};

PatternSearch MakePattern(const ScanRequest& request) {
    return PatternSearch(request.pattern, request.patternLength, request.caseSensitive);
}

enum class ChunkOutcome { Match, CutByEdge, Exhausted, PastLimit };
struct ChunkScan {
    ChunkOutcome outcome;
    LONG index;
};

// Candidates start at indices first .. candidateEnd - 1 (the limit); the
// first one that matches whole or runs into the chunk's end decides. Those
// that fit the chunk whole go through the filter; the few the chunk's end
// cuts are compared as far as the chunk goes.
ChunkScan ScanChunk(const PatternSearch& pattern, const BYTE* chunk, LONG n, LONG first, int64_t candidateEnd) {
    if (first >= n) return {ChunkOutcome::Exhausted, n};
    const LONG end = LONG(std::clamp<int64_t>(candidateEnd, first, n));
    const LONG fitEnd = std::max(first, std::min<LONG>(end, n - pattern.Length() + 1));
    const LONG match = pattern.FirstMatch(chunk, first, fitEnd);
    if (match < fitEnd) return {ChunkOutcome::Match, match};
    for (LONG i = fitEnd; i < end; ++i)
        if (pattern.MatchesAt(chunk + i, 0, n - i)) return {ChunkOutcome::CutByEdge, i};
    return {end < n ? ChunkOutcome::PastLimit : ChunkOutcome::Exhausted, end};
}

enum class CandidateCheck { Matched, Mismatched, CannotComplete, ReadFailed };

// A candidate at the base of a chunk that filled the chunk with its first
// matched bytes: the rest is compared through further reads.
CandidateCheck MatchAcrossChunks(const PatternSearch& pattern, ScanSource& source, BYTE* buffer,
                                 LONG candidate, LONG matched, LONG totalBytes) {
    int64_t offset = int64_t(candidate) + matched;
    for (;;) {
        LONG wanted = std::min<LONG>(kSearchChunkSize, pattern.Length() - matched);
        LONG got = source.ReadAt(LONG(offset), buffer, wanted);
        if (got < 0) return CandidateCheck::ReadFailed;
        LONG take = std::min(got, pattern.Length() - matched);
        if (!pattern.MatchesAt(buffer, matched, take)) return CandidateCheck::Mismatched;
        matched += take;
        if (matched == pattern.Length()) return CandidateCheck::Matched;
        offset += got;
        if (got == 0 || offset >= totalBytes) return CandidateCheck::CannotComplete;
    }
}

}  // namespace

ScanResult ScanForward(const ScanRequest& request, ScanSource& source, BYTE* buffer) {
    if (request.patternLength == 0 || request.start > request.totalBytes) return kNotFound;
    const PatternSearch pattern = MakePattern(request);
    LONG base = FirstChunkBase(source, request.start);
    int64_t position = request.start;
    for (;;) {
        LONG n = source.ReadAt(base, buffer, kSearchChunkSize);
        if (n < 0) return kReadFailed;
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
                case CandidateCheck::ReadFailed: return kReadFailed;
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
