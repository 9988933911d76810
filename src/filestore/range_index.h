// Counting and indexing a file's line feeds over disjoint ranges on worker
// threads, joined before each call returns. The workers only read the file
// (positional reads through the platform) and write their own part of the
// table; any sign that the file is not what the count saw (a failed or
// short read, a count that differs, bytes past the end) makes the call
// fail, and the caller falls back to the sequential passes.
#pragma once
#include <vector>

#include "kv16/types.h"

struct FileRange {
    LONG begin, end;     // bytes [begin, end) of the file
    LONG lineFeeds = 0;  // counted in it
    LONG before = 0;     // counted in the ranges before it
};

// Ranges of about equal size over [0, size), at least one byte each.
std::vector<FileRange> SplitFile(LONG size, unsigned parts);
// Counts each range's line feeds and sums them; false when the file did not
// read as `size` bytes throughout.
bool CountRanges(HFILE file, LONG size, std::vector<FileRange>& ranges, LONG* lineFeeds);
// Stores every range's line starts at table[2 + before ...] and gives the
// longest line (its line feed included). The table has room for all of them.
bool IndexRanges(HFILE file, LONG size, const std::vector<FileRange>& ranges, LONG* table, LONG* longest);
