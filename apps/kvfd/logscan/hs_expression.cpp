/*
 * Builds regular expression text for matching bytes: every non-ASCII character comes out as \xHH
 * escapes, with its other cases spelled out when case is folded. Literals are always converted,
 * while LineExactRegex accepts only constructs it knows to keep their meaning and returns nullopt
 * for a pattern holding anything else, so a caller must be ready for no result. Text is taken
 * either as UTF-8 or, when a ByteText is given, as one byte per character.
 */
#include "hs_expression.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "utf8.h"

namespace logscan {
namespace {

// Decodes one well-formed UTF-8 sequence at text[at]; 0 bytes when it is not one.
size_t DecodeUtf8(std::string_view text, size_t at, char32_t& codePoint) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned lead = byte(0);
    // Leads 0xC0 and 0xC1 could only start overlong forms and get length 0. Leads from 0xF5 up
    // fall through to 3 here, which is why the next line tests for them again.
    const size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead >= 0xF5 || at + length > text.size()) return 0;
    // The shift leaves the lead's payload bits: for C3 A9 the mask is 0x1F, so 3 << 6 | 0x29 gives
    // U+00E9.
    char32_t value = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        value = value << 6 | (byte(k) & 0x3F);
    }
    // The least code point that needs each length; a smaller value is an overlong form and is
    // refused, as surrogates are.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return 0;
    codePoint = value;
    return length;
}

void AppendHexBytes(std::string& out, std::string_view bytes) {
    for (const char b : bytes) {
        char hex[8];
        // The cast keeps a byte such as 0xE9 from being sign-extended into more than two digits.
        // As an escape, no byte of a literal can act as regex syntax.
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(b));
        out += hex;
    }
}

locale_t Utf8Locale() {
    // Made once and kept for the life of the process. It is 0 where the system has no such locale,
    // and case variants are then left out.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return locale;
}

// Escapes that match neither a line feed nor a non-ASCII character. In a
// class \b and \t are control characters that could start a range over '\n'.
bool IsWhitelistedEscape(char c, bool inClass) {
    const bool asciiPunct = (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
                            (c >= '{' && c <= '~');
    if (asciiPunct || c == 'd' || c == 'w') return true;
    return !inClass && (c == 'b' || c == 'B' || c == 't');
}

// A byte of single-byte text, with its other case when folded: a class of
// both, or both added to the class it stands in.
void AppendByte(std::string& out, unsigned char b, ByteText text, bool ignoreCase, bool inClass) {
    const unsigned char other = ignoreCase ? OtherCaseByte(b, text) : b;
    const bool both = other != b;
    if (both && !inClass) out += '[';
    AppendHexBytes(out, std::string_view(reinterpret_cast<const char*>(&b), 1));
    if (both) AppendHexBytes(out, std::string_view(reinterpret_cast<const char*>(&other), 1));
    if (both && !inClass) out += ']';
}

}  // namespace

std::string FoldedByteLiteralRegex(std::string_view literal, ByteText text) {
    std::string out;
    for (const char c : literal) {
        const auto b = static_cast<unsigned char>(c);
        // ASCII bytes are written in one case only, so folding them is left to how the result is
        // compiled.
        if (b >= 0x80) AppendByte(out, b, text, true, false);
        else AppendHexBytes(out, std::string_view(&c, 1));
    }
    return out;
}

std::string CaseVariantsAlternation(char32_t codePoint, bool ignoreCase) {
    std::vector<char32_t> variants{codePoint};
    if (ignoreCase && Utf8Locale() != locale_t(0)) {
        const auto add = [&](wint_t c) {
            if (std::find(variants.begin(), variants.end(), char32_t(c)) == variants.end())
                variants.push_back(char32_t(c));
        };
        const wint_t upper = towupper_l(wint_t(codePoint), Utf8Locale());
        const wint_t lower = towlower_l(wint_t(codePoint), Utf8Locale());
        add(upper);
        add(lower);
        // Going on from each result reaches forms that one step misses: final sigma U+03C2 has the
        // capital U+03A3, whose lower case is U+03C3.
        add(towlower_l(upper, Utf8Locale()));
        add(towupper_l(lower, Utf8Locale()));
    }
    // The group makes a repeat that follows apply to the whole character, not to its last byte: é
    // with case ignored becomes (?:\xC3\xA9|\xC3\x89).
    std::string out = "(?:";
    for (size_t k = 0; k < variants.size(); ++k) {
        if (k) out += '|';
        std::string bytes;
        AppendUtf8(bytes, variants[k]);
        AppendHexBytes(out, bytes);
    }
    return out + ")";
}

std::string FoldedLiteralRegex(std::string_view literal) {
    std::string out;
    for (size_t at = 0; at < literal.size();) {
        char32_t c = 0;
        const size_t length = static_cast<unsigned char>(literal[at]) >= 0x80 ? DecodeUtf8(literal, at, c) : 0;
        if (length) {
            out += CaseVariantsAlternation(c, true);
            at += length;
        } else {
            // A byte that is not part of well-formed UTF-8 is kept as itself, and decoding resumes
            // at the next one.
            AppendHexBytes(out, literal.substr(at, 1));
            ++at;
        }
    }
    return out;
}

std::optional<std::string> LineExactRegex(std::string_view pattern, bool ignoreCase, std::optional<ByteText> bytes) {
    std::string out;
    bool inClass = false;
    for (size_t at = 0; at < pattern.size();) {
        const char c = pattern[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return std::nullopt;
        if (byte >= 0x80 && bytes) {
            // A folded range would need every letter's other case.
            const bool inRange = inClass && ((!out.empty() && out.back() == '-') ||
                                             (at + 1 < pattern.size() && pattern[at + 1] == '-'));
            if (ignoreCase && inRange) return std::nullopt;
            AppendByte(out, byte, *bytes, ignoreCase, inClass);
            ++at;
            continue;
        }
        if (byte >= 0x80) {
            char32_t codePoint = 0;
            const size_t length = DecodeUtf8(pattern, at, codePoint);
            // Within a class the bytes of a longer character would each become a member of their
            // own, so such a class is refused.
            if (inClass || length == 0) return std::nullopt;
            out += CaseVariantsAlternation(codePoint, ignoreCase);
            at += length;
            continue;
        }
        if (c == '\\') {
            if (at + 1 >= pattern.size() || !IsWhitelistedEscape(pattern[at + 1], inClass)) return std::nullopt;
            // These depend on which bytes count as letters, and in single-byte text some above
            // 0x7F may.
            if (bytes && (pattern[at + 1] == 'w' || pattern[at + 1] == 'b' || pattern[at + 1] == 'B'))
                return std::nullopt;
            out.append(pattern.substr(at, 2));
            at += 2;
            continue;
        }
        if (inClass) {
            if (pattern.substr(at, 2) == "[:") return std::nullopt;  // POSIX classes may be negated
            if (c == ']') inClass = false;
            out += c;
            ++at;
            continue;
        }
        // A dot, like the negated class below, could match a line feed or a single byte out of a
        // longer character.
        if (c == '.') return std::nullopt;
        if (c == '[') {
            if (at + 1 < pattern.size() && pattern[at + 1] == '^') return std::nullopt;
            inClass = true;
            out += c;
            ++at;
            // A ']' right after the opening bracket is a member, not the end.
            if (at < pattern.size() && pattern[at] == ']') out += pattern[at++];
            continue;
        }
        if (c == '(' && at + 1 < pattern.size() && (pattern[at + 1] == '*' || pattern[at + 1] == '?')) {
            // Lookarounds, inline options and verbs are refused; only a plain or a "(?:" group
            // goes on to be copied.
            if (pattern.substr(at, 3) != "(?:") return std::nullopt;
        }
        if (c == '$') {
            // Lets the line end before a '\r' as well, so "done$" becomes "done\r?$" and still
            // matches in a file with "\r\n" ends. A '$' in a class was copied above as a plain
            // member.
            out += "\\r?$";
            ++at;
            continue;
        }
        out += c;
        ++at;
    }
    if (inClass) return std::nullopt;
    return out;
}

}  // namespace logscan
