// Indexing a large file's lines while reading it once. Worker threads take
// the file's blocks in turn; each block is counted as soon as it is
// read, its first entry follows from the counts of the blocks before it
// (looked back on, never waited for in a chain), and it is indexed from the
// same buffer,
// so the bytes cross from the kernel once instead of once per pass. The
// workers only read the file (positional reads through the platform) and
// write their own blocks' entries; all are joined before the call returns.
#pragma once
#include <cstddef>

#include "kv16/types.h"

// The blocks the workers take. A read costs its call about as much as a
// 64 KB copy, so blocks are larger; they still fit a core's L2 cache, which
// the count and the index read them from.
constexpr LONG kOnePassBlockBytes = LONG(256) << 10;
// Blocks a worker among others may hold indexed while the count before
// them is not yet out; with all of them held it waits.
constexpr int kOnePassPendingBlocks = 4;

struct OnePassIndex {
    LONG lineFeeds = 0;  // in the file up to the bytes read
    LONG longest = 0;    // longest line that a line feed among the bytes read ends, the line feed included
};

// Bytes [begin, end) of the file, after `lineFeedsBefore` line feeds whose
// starts are in the room already (a file read before it grew).
struct OnePassBytes {
    LONG begin = 0, end = 0;
    LONG lineFeedsBefore = 0;
};

enum class OnePassEnd {
    Whole,        // the bytes are indexed, and the file ends with them
    MoreFollows,  // the bytes are indexed, and the file goes on (it grew)
    GaveWay,      // a read failed or came short, or the room cannot hold the entries
};

// Stores the starts after each line feed of the bytes at room[2 +
// lineFeedsBefore ...] (entries 0 and 1 are left alone) on `threads`
// threads. The room must keep room for the entries and the two after them.
// After GaveWay the sequential passes must decide. The room's first
// `presentEntries` are pages present already (a reused block's), which the
// first touch leaves alone.
OnePassEnd IndexInOnePass(HFILE file, const OnePassBytes& bytes, unsigned threads, LONG* room, size_t roomEntries,
                          OnePassIndex* result, size_t presentEntries = 0);
