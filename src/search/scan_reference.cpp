/*
 * Tries candidates in file order, comparing byte by byte within one chunk at a time, and returns
 * the first whole match. A candidate cut by the chunk's end is tried again in a chunk read from a
 * later base or, when the base cannot advance, finished through further reads. Both ways overwrite
 * the one buffer, so base and i are set anew before scanning goes on.
 */
#include "search/scan_reference.h"

#include "search/casefold.h"
#include "search/scan_resume.h"

namespace {

constexpr ScanResult kNotFound{false, 0};
constexpr ScanResult kReadFailed{false, 0, true};

enum class LongCandidate { Matched, Mismatched, CannotComplete, ReadFailed };

// The rest of a candidate that fills a whole chunk, one byte at a time.
LongCandidate CompareLongCandidate(const ScanRequest& request, ScanSource& source, BYTE* buffer,
                                   LONG candidate, LONG matched) {
    LONG j = matched;
    int64_t offset = int64_t(candidate) + matched;
    for (;;) {
        LONG n = source.ReadAt(LONG(offset), buffer, kSearchChunkSize);
        if (n < 0) return LongCandidate::ReadFailed;
        // j runs on through the pattern across reads, while k restarts with each buffer.
        for (LONG k = 0; k < n && j < request.patternLength; ++k, ++j)
            if (!CharMatches(buffer[k], request.pattern[j], request.caseSensitive))
                return LongCandidate::Mismatched;
        if (j == request.patternLength) return LongCandidate::Matched;
        offset += n;
        // The file ended inside this candidate, so a later one, ending further on, cannot fit
        // either.
        if (n == 0 || offset >= request.totalBytes) return LongCandidate::CannotComplete;
    }
}

}  // namespace

ScanResult ScanForwardReference(const ScanRequest& request, ScanSource& source, BYTE* buffer) {
    const LONG len = request.patternLength;
    if (len == 0 || request.start > request.totalBytes) return kNotFound;
    LONG base = FirstChunkBase(source, request.start);
    LONG i = StartIndex(base, request.start);
    for (;;) {
        LONG n = source.ReadAt(base, buffer, kSearchChunkSize);
        if (n < 0) return kReadFailed;
        bool resumed = false;
        for (; i < n; ++i) {
            // The limit is inclusive: with base 100 and limit 105, i = 5 is still tried and i = 6
            // ends the scan.
            if (request.findLimit > 0 && int64_t(base) + i > request.findLimit) return kNotFound;
            if (!CharMatches(buffer[i], request.pattern[0], request.caseSensitive)) continue;
            LONG j = 1;
            while (j < len && i + j < n && CharMatches(buffer[i + j], request.pattern[j], request.caseSensitive))
                ++j;
            if (j == len) return {true, base + i};
            // Stopping short of n means a mismatch: with n = 10 and i = 7, j = 2 mismatched, while
            // j = 3 ran into the edge.
            if (i + j < n) continue;
            // The chunk ends inside the candidate.
            if (int64_t(base) + n >= request.totalBytes) return kNotFound;
            LONG candidate = base + i;
            LONG next = ResumeBase(source, base, candidate);
            // Equal only when i is 0, so the candidate has matched the whole chunk and rereading
            // it would loop forever.
            if (next == base) {
                LongCandidate rest = CompareLongCandidate(request, source, buffer, candidate, j);
                if (rest == LongCandidate::Matched) return {true, candidate};
                if (rest == LongCandidate::CannotComplete) return kNotFound;
                if (rest == LongCandidate::ReadFailed) return kReadFailed;
                next = candidate + 1;
            }
            // Base 1400 and candidate 1500 give i = 100; after a mismatch next lies past the
            // candidate, giving 0.
            i = StartIndex(next, candidate);
            base = next;
            resumed = true;
            break;
        }
        if (resumed) continue;
        if (n < kSearchChunkSize) return kNotFound;
        int64_t resume = int64_t(base) + n;
        if (resume > request.totalBytes) return kNotFound;
        LONG next = ResumeBase(source, base, LONG(resume));
        // Skips the line's bytes already tried in the previous chunk.
        i = LONG(resume - next);
        base = next;
    }
}
