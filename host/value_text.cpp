/*
 * Turns values into one-line text and reads such text back. FormatValue sends strings through
 * QuoteText and writes numbers as True or False, &H hexadecimal or decimal, by property type.
 * UnquoteText undoes the quoting, and ParseNumber takes the number forms. Both readers report bad
 * input by returning false, and nothing is shared between calls.
 */
#include <charconv>
#include <cstdio>

#include "kvhost/host.h"

namespace kvhost {

std::string QuoteText(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        // Where char is signed, a byte such as 0xE9 would compare as -23, so the range test and
        // the hex output use the unsigned value.
        const auto b = static_cast<unsigned char>(ch);
        switch (ch) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (b < 0x20 || b > 0x7E) {
                    // Room for the backslash, the x, two digits and the terminating zero: byte
                    // 0x07 becomes \x07.
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02X", b);
                    out += hex;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

std::string FormatValue(PropType type, const Value& value) {
    if (value.IsString()) return QuoteText(value.text);
    switch (type) {
        case PropType::Bool: return value.number != 0 ? "True" : "False";
        case PropType::Color: {
            // &H and eight digits need 11 bytes with the zero; the cast shows -1 as &HFFFFFFFF.
            char text[12];
            std::snprintf(text, sizeof text, "&H%08X", uint32_t(value.number));
            return text;
        }
        default: return std::to_string(value.number);
    }
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool UnquoteText(std::string_view quoted, std::string* out, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    // The size test comes first because a lone quote is both front and back. The output is
    // untouched up to here; a later failure leaves the part decoded so far in it.
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return fail("unterminated string");
    out->clear();
    const std::string_view body = quoted.substr(1, quoted.size() - 2);
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\') {
            out->push_back(body[i]);
            continue;
        }
        // A backslash as the last body character means it escaped the closing quote, as in "abc\".
        if (++i == body.size()) return fail("unterminated escape");
        switch (body[i]) {
            case '\\': out->push_back('\\'); break;
            case '"': out->push_back('"'); break;
            case 'n': out->push_back('\n'); break;
            case 'r': out->push_back('\r'); break;
            case 't': out->push_back('\t'); break;
            case 'x': {
                const int hi = i + 1 < body.size() ? HexDigit(body[i + 1]) : -1;
                const int lo = i + 2 < body.size() ? HexDigit(body[i + 2]) : -1;
                if (hi < 0 || lo < 0) return fail("bad \\x escape");
                out->push_back(char(hi * 16 + lo));
                // Skips the two digits; the loop's own step then passes the second one. \x41 gives
                // 4 * 16 + 1 = 65, the letter A.
                i += 2;
                break;
            }
            default: return fail("unknown escape");
        }
    }
    return true;
}

bool ParseNumber(std::string_view word, int32_t* out) {
    // True reads as -1, so any other nonzero Bool comes back as -1 after a round trip.
    if (word == "True") return *out = -1, true;
    if (word == "False") return *out = 0, true;
    int base = 10;
    bool negative = false;
    if (word.starts_with("0x") || word.starts_with("0X") || word.starts_with("&H") || word.starts_with("&h")) {
        base = 16;
        word.remove_prefix(2);
    } else if (word.starts_with("-")) {
        negative = true;
        word.remove_prefix(1);
    }
    if (word.empty()) return false;
    // 64 bits hold the magnitude apart from the sign, so -2147483648 can be read as 2147483648 and
    // then negated.
    uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), magnitude, base);
    // The whole word must be digits: 12x stops early and fails, as do a second sign and -0x10. On
    // failure the output keeps its value.
    if (ec != std::errc() || end != word.data() + word.size()) return false;
    // Hexadecimal spans the 32 bits (&HFFFFFFFF is -1); decimal is signed.
    if (base == 16 ? magnitude > 0xFFFFFFFFull : magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return false;
    *out = int32_t(uint32_t(negative ? 0 - magnitude : magnitude));
    return true;
}

}  // namespace kvhost
