// The forward scan of a search over a file read in chunks that begin at line
// starts. The control supplies the file and its line index through
// ScanSource; the scan itself holds no state between calls.
#pragma once
#include "kv16/types.h"

// Size of the search buffer and of every chunk read into it.
constexpr LONG kSearchChunkSize = 65534;

class ScanSource {
public:
    // Start of the line that holds offset, as the line lookup gives it
    // (a negative offset yields the last line). Only asked for offsets up to
    // the file's total byte count.
    virtual LONG LineStartOf(LONG offset) = 0;
    // Reads up to count bytes at base: the count read, or -1 on error.
    virtual LONG ReadAt(LONG base, BYTE* buffer, LONG count) = 0;

protected:
    ~ScanSource() = default;
};

struct ScanRequest {
    const BYTE* pattern;
    WORD patternLength;  // a length of 0 finds nothing
    bool caseSensitive;  // false: both sides folded to upper case
    LONG start;          // first candidate position
    LONG totalBytes;
    LONG findLimit;      // last offset where a candidate may start; 0 or less: none
};

struct ScanResult {
    bool found;
    LONG offset;              // of the match, when found
    bool readFailed = false;  // a read of the file failed: nothing could be decided
};

// Fast scan: candidates by the vector filter on the pattern's rarest bytes,
// verified whole (through the fold table when folding), or the linear
// matcher where the filter passes too much.
// buffer holds kSearchChunkSize bytes and is overwritten.
ScanResult ScanForward(const ScanRequest& request, ScanSource& source, BYTE* buffer);
