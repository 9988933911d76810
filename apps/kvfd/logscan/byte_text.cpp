/*
 * Asks PCRE2 about one character at a time and keeps the answers as arrays indexed by byte, for
 * matching text of one byte a character. Each question is a small UTF-8 pattern run on the
 * character a byte stands for. The other cases are worked out first, as the case tables are filled
 * from them; classes and types come from tests of their own. The results live in function statics,
 * so the first call pays for all the matching and later ones only read.
 */
#include "byte_text.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>

#include "utf8.h"

namespace logscan {
namespace {

// The layout of PCRE2's tables: lower cases, other cases, class bitmaps, type bits.
constexpr size_t kLowerCases = 0, kOtherCases = 256, kClassBits = 512, kClassBytes = 32, kTypes = 832;
// 832 + 256 = 1088 bytes, the length TablesFit compares with the one PCRE2 reports.
constexpr size_t kTablesLength = kTypes + 256;
static_assert(kClassBits + 10 * kClassBytes == kTypes, "ten class bitmaps lie between the cases and the types");
// The bits of a byte's type.
enum TypeBit : uint8_t { kSpaceType = 1, kLetterType = 2, kLowerType = 4, kDigitType = 8, kWordType = 16 };
// The bitmaps in their order, each as PCRE2 reads its class with Unicode properties.
constexpr const char* kClassBitmaps[] = {"[[:space:]]", "[[:xdigit:]]", "[[:digit:]]", "[[:upper:]]", "[[:lower:]]",
                                         "[[:word:]]",  "[[:graph:]]",  "[[:print:]]", "[[:punct:]]", "[[:cntrl:]]"};
static_assert(std::size(kClassBitmaps) * kClassBytes == kTypes - kClassBits);

using Tables = std::array<uint8_t, kTablesLength>;

// Whether one character matches an expression, as PCRE2 reads it in UTF-8
// with Unicode properties.
class CharacterTest {
public:
    explicit CharacterTest(const std::string& expression, bool caseless = false) {
        // The group keeps both anchors on every alternative: without it, in \p{Lu}|\p{Ll}|\p{Lt},
        // \A would bind to the first alone and \z to the last alone.
        const std::string whole = "\\A(?:" + expression + ")\\z";
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(whole.data()), whole.size(),
                              PCRE2_UTF | PCRE2_UCP | (caseless ? PCRE2_CASELESS : 0u), &error, &offset, nullptr);
        if (code_) data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    }
    ~CharacterTest() {
        pcre2_match_data_free(data_);
        pcre2_code_free(code_);
    }
    CharacterTest(const CharacterTest&) = delete;
    CharacterTest& operator=(const CharacterTest&) = delete;

    // Each match writes to the one data_, so a test must not be shared between threads although
    // this is const. An expression that failed to compile leaves data_ null and matches no
    // character.
    bool operator()(char32_t c) const {
        std::string subject;
        AppendUtf8(subject, c);
        return data_ && pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data_,
                                    nullptr) >= 0;
    }

private:
    pcre2_code* code_ = nullptr;
    pcre2_match_data* data_ = nullptr;
};

std::string EscapeOf(char32_t c) {
    // Even eight hex digits need only 13 bytes with the closing brace and the final NUL.
    char escape[16];
    std::snprintf(escape, sizeof escape, "\\x{%X}", unsigned(c));
    return escape;
}

// Each letter's other case within the text: the other byte whose character
// folds with its own.
std::array<unsigned char, 256> MakeOtherCases(ByteText text) {
    const CharacterTest casedTest("\\p{Lu}|\\p{Ll}|\\p{Lt}");
    std::array<bool, 256> cased{};
    for (unsigned b = 0; b < 256; ++b) cased[b] = casedTest(CharacterOf(static_cast<unsigned char>(b), text));
    std::array<unsigned char, 256> other{};
    for (unsigned b = 0; b < 256; ++b) {
        other[b] = static_cast<unsigned char>(b);
        if (!cased[b]) continue;
        // In Windows-1252 the pattern for 0xFF (ÿ) matches the character of 0x9F (Ÿ). In
        // ISO-8859-1 no byte stands for Ÿ, so 0xFF stays its own other case.
        const CharacterTest folds(EscapeOf(CharacterOf(static_cast<unsigned char>(b), text)), true);
        for (unsigned d = 0; d < 256; ++d) {
            if (d != b && cased[d] && folds(CharacterOf(static_cast<unsigned char>(d), text))) {
                other[b] = static_cast<unsigned char>(d);
                break;
            }
        }
    }
    return other;
}

const std::array<unsigned char, 256>& OtherCases(ByteText text) {
    if (text == ByteText::Latin1) {
        static const auto latin1 = MakeOtherCases(ByteText::Latin1);
        return latin1;
    }
    static const auto windows1252 = MakeOtherCases(ByteText::Windows1252);
    return windows1252;
}

Tables MakeTables(ByteText text) {
    // Zeroed, because the class bitmaps below are only ORed into.
    Tables tables{};
    const CharacterTest upper("\\p{Lu}"), letter("\\p{L}"), lower("\\p{Ll}");
    const CharacterTest space("[[:space:]]"), digit("[[:digit:]]"), word("[[:word:]]");
    for (unsigned b = 0; b < 256; ++b) {
        const unsigned char other = OtherCaseByte(static_cast<unsigned char>(b), text);
        const char32_t c = CharacterOf(static_cast<unsigned char>(b), text);
        // Only capitals change here: 0xC9 (É) gives 0xE9, while 0xE9 stays itself although its
        // other case is 0xC9.
        tables[kLowerCases + b] = upper(c) ? other : static_cast<uint8_t>(b);
        tables[kOtherCases + b] = other;
        tables[kTypes + b] = uint8_t((space(c) ? kSpaceType : 0) | (letter(c) ? kLetterType : 0) |
                                     (lower(c) ? kLowerType : 0) | (digit(c) ? kDigitType : 0) |
                                     (word(c) ? kWordType : 0));
    }
    for (size_t k = 0; k < std::size(kClassBitmaps); ++k) {
        const CharacterTest member(kClassBitmaps[k]);
        // Bitmap 2, the digits, starts at 512 + 2 * 32 = 576; within a bitmap, byte 0x41 is bit 1
        // of byte 8.
        uint8_t* bits = tables.data() + kClassBits + k * kClassBytes;
        for (unsigned b = 0; b < 256; ++b)
            if (member(CharacterOf(static_cast<unsigned char>(b), text))) bits[b / 8] |= uint8_t(1u << (b % 8));
    }
    return tables;
}

bool TablesFit() {
    uint32_t length = 0;
    // An error from the query is negative and counts as no fit.
    return pcre2_config(PCRE2_CONFIG_TABLES_LENGTH, &length) >= 0 && length == kTablesLength;
}

}  // namespace

std::optional<unsigned char> Windows1252Byte(char32_t c) {
    // Characters 0x80-0x9F must go through the table: U+0081 is found at index 1 and gives 0x81,
    // but U+0080 has no byte, since 0x80 stands for the euro sign.
    if (c < 0x80 || (c >= 0xA0 && c < 0x100)) return static_cast<unsigned char>(c);
    for (size_t i = 0; i < kWindows1252High.size(); ++i)
        if (kWindows1252High[i] == c) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

unsigned char OtherCaseByte(unsigned char byte, ByteText text) { return OtherCases(text)[byte]; }

const uint8_t* Windows1252Tables() {
    static const bool fit = TablesFit();
    if (!fit) return nullptr;
    static const Tables tables = MakeTables(ByteText::Windows1252);
    return tables.data();
}

}  // namespace logscan
