// Text of one byte a character: ISO-8859-1, each byte the character of its
// value, or Windows-1252, which has letters, quotes and signs at 0x80-0x9F
// where ISO-8859-1 has controls. Their letters' cases are Unicode's for
// their characters.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace logscan {

enum class ByteText { Latin1, Windows1252 };

// Windows-1252 at 0x80..0x9F; the five unassigned codes keep their own value.
inline constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The character a byte stands for.
constexpr char32_t CharacterOf(unsigned char byte, ByteText text) {
    return text == ByteText::Windows1252 && byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80]
                                                                        : char32_t(byte);
}
// The byte of Windows-1252 that stands for the character, if one does.
std::optional<unsigned char> Windows1252Byte(char32_t c);
// The byte of the letter's other case in the same text (É for é; in
// Windows-1252 also Ÿ for ÿ, Š for š), or the byte itself.
unsigned char OtherCaseByte(unsigned char byte, ByteText text);

// PCRE2's character tables for Windows-1252 (its cases, \d \s \w, the
// POSIX classes), made once and never freed: what PCRE2 says of each
// byte's character with Unicode properties, as it says it of ISO-8859-1's
// bytes themselves. Null when this PCRE2's tables are not of the size they
// are made for.
const uint8_t* Windows1252Tables();

}  // namespace logscan
