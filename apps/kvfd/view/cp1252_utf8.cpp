#include "cp1252_utf8.h"

#include <array>
#include <cstdint>

#include "kv16/gdi.h"

namespace {

// 0x80..0x9F; the five unassigned codes keep their own value.
constexpr std::array<char32_t, 32> kHighBlock = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t CodePointOf(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kHighBlock[c - 0x80] : char32_t(c); }

void AppendUtf8(char32_t cp, std::string* out) {
    if (cp < 0x80) {
        out->push_back(char(cp));
    } else if (cp < 0x800) {
        out->push_back(char(0xC0 | (cp >> 6)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(char(0xE0 | (cp >> 12)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    }
}

char AnsiOf(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) return char(cp);
    for (size_t i = 0; i < kHighBlock.size(); ++i)
        if (kHighBlock[i] == cp) return char(0x80 + i);
    return '?';
}

// One code point from `s` at `i`, moving `i` past it; a broken sequence
// yields U+FFFD and moves one byte.
char32_t NextCodePoint(std::string_view s, size_t* i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(*i);
    if (lead < 0x80) return ++*i, char32_t(lead);
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (extra == 0 || *i + size_t(extra) >= s.size()) return ++*i, char32_t(0xFFFD);
    char32_t cp = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if (!IsUtf8Continuation(s[*i + k])) {
            ++*i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(*i + k) & 0x3F);
    }
    *i += size_t(extra) + 1;
    return cp;
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (char c : ansi) AppendUtf8(CodePointOf(static_cast<unsigned char>(c)), &out);
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) out.push_back(AnsiOf(NextCodePoint(utf8, &i)));
    return out;
}

std::string PlatformToDesktop(std::string_view text) {
    return GetACP() == CP_UTF8 ? std::string(text) : AnsiToUtf8(text);
}

std::string DesktopToPlatform(std::string_view utf8) {
    return GetACP() == CP_UTF8 ? std::string(utf8) : Utf8ToAnsi(utf8);
}
