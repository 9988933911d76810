/*
 * Searches a file from a given offset towards its start. Chunks are read from the highest possible
 * start downwards; in each, the last place where the pattern's first byte stands in either case is
 * looked up, and only there is the rest compared. The first candidate that matches is therefore
 * the last occurrence, and the search stops at it.
 */
#include "backward_search.h"

#include <algorithm>
#include <cstring>  // memrchr
#include <string>
#include <vector>

#include "search/casefold.h"

namespace {

BYTE Byte(char c) { return static_cast<BYTE>(c); }

// The two spellings a first pattern byte can have in the file.
struct FirstByte {
    char a, b;
};

// The pattern must not be empty; FindLastBefore returns before scanning when it is.
FirstByte FirstOf(std::string_view pattern, bool caseSensitive) {
    const BYTE c = Byte(pattern[0]);
    if (caseSensitive) return {char(c), char(c)};
    const BYTE upper = kUpperFold[c];
    const BYTE lower = IsUpperLetter(upper) ? BYTE(upper + 0x20) : upper;
    return {char(upper), char(lower)};
}

bool RestMatches(const char* at, std::string_view pattern, bool caseSensitive) {
    const auto* bytes = reinterpret_cast<const BYTE*>(at + 1);
    return PatternMatches(bytes, reinterpret_cast<const BYTE*>(pattern.data() + 1), pattern.size() - 1, caseSensitive);
}

// The last start of `first` at or below `last` in `data`, or -1.
ptrdiff_t LastOf(const char* data, ptrdiff_t last, char first) {
    if (last < 0) return -1;
    const void* hit = ::memrchr(data, first, size_t(last) + 1);
    return hit ? static_cast<const char*>(hit) - data : -1;
}

// The last candidate start at or below `last` in one chunk, or -1.
ptrdiff_t ScanChunk(const char* data, ptrdiff_t last, std::string_view pattern, bool caseSensitive) {
    const FirstByte first = FirstOf(pattern, caseSensitive);
    ptrdiff_t nextA = LastOf(data, last, first.a);
    ptrdiff_t nextB = first.b == first.a ? -1 : LastOf(data, last, first.b);
    while (nextA >= 0 || nextB >= 0) {
        const ptrdiff_t i = std::max(nextA, nextB);
        if (RestMatches(data + i, pattern, caseSensitive)) return i;
        // Only the spelling just tried moves down; the other keeps its place, so its bytes are not
        // searched again.
        if (i == nextA) nextA = LastOf(data, i - 1, first.a);
        else nextB = LastOf(data, i - 1, first.b);
    }
    return -1;
}

}  // namespace

ScanResult FindLastBefore(const ReadAt& read, int64_t fileSize, std::string_view pattern, bool caseSensitive,
                          int64_t before, size_t chunkSize) {
    const int64_t length = int64_t(pattern.size());
    if (length == 0 || length > fileSize) return ScanResult::NotFound();
    // Each chunk holds whole candidates: the next one down overlaps it by length - 1.
    const int64_t chunk = std::max<int64_t>(int64_t(chunkSize), 2 * length);
    std::vector<char> buffer(static_cast<size_t>(chunk));
    int64_t lastStart = std::min(before - 1, fileSize - length);
    while (lastStart >= 0) {
        // With length 3, chunk 8 and lastStart 97, base is 92 and bytes 92 to 99 are read. Starts
        // 92 to 97 are tried, and the next chunk begins with start 91, which needs bytes up to 93.
        const int64_t base = std::max<int64_t>(0, lastStart + length - chunk);
        const size_t want = size_t(lastStart + length - base);
        if (read(base, buffer.data(), want) != want) return ScanResult::ReadFailed();
        const ptrdiff_t hit = ScanChunk(buffer.data(), ptrdiff_t(lastStart - base), pattern, caseSensitive);
        if (hit >= 0) return ScanResult::FoundAt(base + hit);
        lastStart = base - 1;
    }
    return ScanResult::NotFound();
}
