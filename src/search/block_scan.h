// A search over a large stretch of the file on worker threads: the
// candidate positions are cut into blocks, claimed in order, each read
// through the platform's positional read into a 64 KB buffer of its worker
// and searched for its first match. The first block with a match decides.
// For a file that reads alike throughout this is what the chunk rule finds
// (the first match at or after the start); any sign of anything else (a
// failed or short read, bytes past the end on a miss) leaves the search
// undecided and the caller runs the chunk rule. The workers are the
// module's search pool; they touch no record, and their work on a search
// ends before the call returns.
#pragma once
#include "kv16/types.h"

// Patterns up to this length fit the overlap of a worker's reads.
constexpr LONG kLongestBlockPattern = 4096;

struct BlockScanRequest {
    HFILE file;
    const BYTE* pattern;
    LONG length;  // 1 .. kLongestBlockPattern
    bool caseSensitive;
    LONG start;     // first candidate
    LONG stop;      // candidates lie before it
    LONG totalBytes;  // a match ends by it
};

enum class BlockScanOutcome { Found, NotFound, Undecided };
struct BlockScanResult {
    BlockScanOutcome outcome;
    LONG offset;  // of the match, when found
};

// The calling thread searches the first `firstBlock` candidates alone (a
// near match costs no thread); then `threads` threads search blocks of
// `blockBytes` candidates.
BlockScanResult ScanInBlocks(const BlockScanRequest& request, unsigned threads, LONG firstBlock, LONG blockBytes);
