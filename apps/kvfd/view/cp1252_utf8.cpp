/*
 * Converts text between code page 1252 and UTF-8, one character at a time by way of its code
 * point. The two platform functions convert only when the active code page is not UTF-8; under
 * UTF-8 they copy the text unchanged.
 */
#include "cp1252_utf8.h"

#include "byte_text.h"
#include "kv16/gdi.h"
#include "utf8.h"

namespace {

char32_t CodePointOf(unsigned char c) { return logscan::CharacterOf(c, logscan::ByteText::Windows1252); }

char AnsiOf(char32_t cp) { return char(logscan::Windows1252Byte(cp).value_or('?')); }

// One code point from `s` at `i`, moving `i` past it; a broken sequence
// yields U+FFFD and moves one byte.
char32_t NextCodePoint(std::string_view s, size_t* i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(*i);
    if (lead < 0x80) return ++*i, char32_t(lead);
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // The last byte must lie inside the text, so a sequence cut short at the end is never read
    // past it. A stray continuation byte ends here too.
    if (extra == 0 || *i + size_t(extra) >= s.size()) return ++*i, char32_t(0xFFFD);
    // Keeps the lead's payload bits: E2 82 AC has two extra bytes, so the mask is 0x0F, and 2,
    // 0x82, 0x20AC follow.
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
    for (char c : ansi) logscan::AppendUtf8(out, CodePointOf(static_cast<unsigned char>(c)));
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
