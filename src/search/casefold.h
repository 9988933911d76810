// Case rules of the case-insensitive search: the 26 ASCII letter pairs and
// seven national pairs of the Windows ANSI set, nothing else. In every pair
// the small letter is the capital plus 0x20.
#pragma once
#include <array>
#include <cstddef>
#include <cstring>

#include "kv16/types.h"

constexpr bool IsUpperLetter(BYTE c) {
    return (c >= 0x41 && c <= 0x5A) || (c >= 0xC4 && c <= 0xC6) || c == 0xC9 || c == 0xD6 ||
           c == 0xD8 || c == 0xDC;
}
constexpr bool IsLowerLetter(BYTE c) { return c >= 0x20 && IsUpperLetter(BYTE(c - 0x20)); }

// 1 or 0, as the search's callers expect.
INT16 CharIsUpper(BYTE c);
INT16 CharIsLower(BYTE c);
BYTE CharToUpper(BYTE c);
BYTE CharToLower(BYTE c);

// Folding to upper case for the hot loop of the scan.
using FoldTable = std::array<BYTE, 256>;
constexpr FoldTable MakeUpperFoldTable() {
    FoldTable table{};
    for (int c = 0; c < 256; ++c)
        table[c] = IsLowerLetter(BYTE(c)) ? BYTE(c - 0x20) : BYTE(c);
    return table;
}
inline constexpr FoldTable kUpperFold = MakeUpperFoldTable();
static_assert(kUpperFold[0x61] == 0x41 && kUpperFold[0x7A] == 0x5A && kUpperFold[0x41] == 0x41);
static_assert(kUpperFold[0xE4] == 0xC4 && kUpperFold[0xFC] == 0xDC && kUpperFold[0xF8] == 0xD8);
static_assert(kUpperFold[0xE7] == 0xE7 && kUpperFold[0xDF] == 0xDF && kUpperFold[0xFF] == 0xFF);
static_assert(kUpperFold[0x40] == 0x40 && kUpperFold[0x60] == 0x60 && kUpperFold[0x00] == 0x00);

// Equality of a file byte and a pattern byte, folded unless case-sensitive.
inline bool CharMatches(BYTE fileByte, BYTE patternByte, bool caseSensitive) {
    return caseSensitive ? fileByte == patternByte
                         : CharToUpper(fileByte) == CharToUpper(patternByte);
}

// Whether `count` file bytes equal the pattern's first `count` bytes, folded
// to upper case unless case-sensitive. Inline so that front ends that search
// as the control does share it without linking the module.
inline bool PatternMatches(const BYTE* fileBytes, const BYTE* pattern, size_t count, bool caseSensitive) {
    if (caseSensitive) return std::memcmp(fileBytes, pattern, count) == 0;
    for (size_t k = 0; k < count; ++k)
        if (kUpperFold[fileBytes[k]] != kUpperFold[pattern[k]]) return false;
    return true;
}
