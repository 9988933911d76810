// Line-feed scans over a chunk at the widest vector level the CPU has:
// loading runs at memory speed without a call per byte or per line.
#pragma once
#include <cstddef>
#include <cstdint>

#include "simd/simd_level.h"
#include "kv16/types.h"

namespace linefeed {

constexpr uint8_t kLineFeed = 0x0A;

// Where an indexing scan puts the line starts it finds.
struct IndexCursor {
    LONG* next;      // entry for the next line start
    LONG* end;       // one past the last entry there is room for
    LONG lastStart;  // start of the line the next line feed ends
    LONG longest;    // longest line ended so far, its line feed included
};

// The most entries after the last start stored that an index may have
// written over (the vector stores run ahead of the starts).
constexpr size_t kMostWrittenPastTheCursor = 80;

size_t Count(SimdLevel level, const uint8_t* p, size_t n);
// Stores base + i + 1 for each line feed at index i while the cursor has
// room. Returns n, or the index of the first line feed that found no room.
// Entries between the last start stored and the cursor's end may have been
// written over: they are the next line feeds' entries.
size_t Index(SimdLevel level, const uint8_t* p, size_t n, LONG base, IndexCursor& cursor);

inline size_t Count(const uint8_t* p, size_t n) { return Count(ActiveSimdLevel(), p, n); }
inline size_t Index(const uint8_t* p, size_t n, LONG base, IndexCursor& cursor) {
    return Index(ActiveSimdLevel(), p, n, base, cursor);
}

}  // namespace linefeed
