/*
 * Single-byte case tests and conversions built on the header's letter predicates; non-letters
 * convert to themselves.
 */
#include "search/casefold.h"

INT16 CharIsUpper(BYTE c) { return IsUpperLetter(c) ? 1 : 0; }
INT16 CharIsLower(BYTE c) { return IsLowerLetter(c) ? 1 : 0; }
BYTE CharToUpper(BYTE c) { return IsLowerLetter(c) ? BYTE(c - 0x20) : c; }
BYTE CharToLower(BYTE c) { return IsUpperLetter(c) ? BYTE(c + 0x20) : c; }
