// Where the scan reads its next chunk. Chunks begin at line starts; where a
// line start would give no progress (a line longer than a chunk, or a
// candidate that does not fit in one chunk read from the start of its line)
// the chunk begins at the resume position itself, so that no chunk is read
// twice at the same base and no position is skipped.
#pragma once
#include "search/scan.h"

// Base of the first chunk for a scan starting at start. A negative start
// gets the line the lookup gives (the last one) and is scanned from that
// chunk's first byte; a start too deep into a long line for a chunk read
// from its line start begins its own chunk.
inline LONG FirstChunkBase(ScanSource& source, LONG start) {
    LONG lineStart = source.LineStartOf(start);
    if (int64_t(start) - lineStart >= kSearchChunkSize) return start;
    return lineStart;
}

// Base of the chunk that goes on at resume (resume >= base).
inline LONG ResumeBase(ScanSource& source, LONG base, LONG resume) {
    LONG lineStart = source.LineStartOf(resume);
    return lineStart > base ? lineStart : resume;
}

// First index of a chunk at base for a scan that goes on at position,
// never before the buffer.
inline LONG StartIndex(LONG base, int64_t position) {
    return position > base ? LONG(position - base) : 0;
}
