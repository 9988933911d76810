// Indexing a large file's lines while reading it once. Worker threads take
// the file's 64 KB blocks in turn; each block is counted as soon as it is
// read, its first entry follows from the counts of the blocks before it
// (looked back on, never waited for in a chain), and it is indexed from the
// same buffer,
// so the bytes cross from the kernel once instead of once per pass. The
// workers only read the file (positional reads through the platform) and
// write their own blocks' entries; all are joined before the call returns.
#pragma once
#include <cstddef>

#include "kv16/types.h"

struct OnePassIndex {
    LONG lineFeeds = 0;
    LONG longest = 0;  // longest line that a line feed ends, the line feed included
};

// Stores the starts after each line feed of the file's `size` bytes at
// room[2 ...] (the two entries before them are left alone) on `threads`
// threads. False when a read failed or came short, bytes follow `size`, or
// the room cannot hold the entries and the two after them: the sequential
// passes must then decide.
bool IndexInOnePass(HFILE file, LONG size, unsigned threads, LONG* room, size_t roomEntries, OnePassIndex* result);
