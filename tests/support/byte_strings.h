// Single bytes in tests of single-byte text: the byte itself, and the
// escape a pattern writes it as.
#pragma once
#include <cstdio>
#include <string>

inline std::string Byte(unsigned char b) { return std::string(1, char(b)); }

inline std::string HexEscape(unsigned char b) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", b);
    return hex;
}
