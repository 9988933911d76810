// Offset-to-line lookup over a table of line starts. The answer is the
// first line k below totalLines with table[k] <= offset < table[k + 1],
// else totalLines for offsets up to totalBytes (the last line, the end,
// and every negative offset), else -1. Because the entries never
// decrease, that first k is found by binary search.
#pragma once
#include <algorithm>

#include "kv16/types.h"

// table needs entries 1..totalLines; none are read when totalLines is 0.
inline LONG LineOfOffset(const LONG* table, LONG totalLines, LONG totalBytes, LONG offset) {
    if (totalLines > 0) {
        const LONG* firstAbove = std::upper_bound(table + 1, table + 1 + totalLines, offset);
        const LONG above = LONG(firstAbove - table);
        if (above > 1 && above <= totalLines) return above - 1;
    }
    return offset <= totalBytes ? totalLines : -1;
}
