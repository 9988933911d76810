/*
 * Turns a colour typed by a user into its three components, reading a seven-character text that
 * starts with '#' as hex digits and looking up anything else, in any case of letters, in a fixed
 * table of names.
 */
#include "colour.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace logscan {
namespace {

// The name must be in lower case, as the text is lowered before it is compared.
struct NamedColour {
    std::string_view name;
    Rgb rgb;
};

// Tints that keep dark text readable come first; the plain colours follow.
constexpr NamedColour kNames[] = {
    {"lightred", {0xF8, 0xC8, 0xC4}},   {"lightyellow", {0xFC, 0xEE, 0xB5}}, {"lightgreen", {0xCC, 0xEE, 0xC8}},
    {"lightblue", {0xC8, 0xDC, 0xF8}},  {"lightcyan", {0xC8, 0xF0, 0xF0}},   {"lightmagenta", {0xF0, 0xCC, 0xF0}},
    {"lightorange", {0xFD, 0xDC, 0xB4}}, {"lightgrey", {0xDD, 0xDD, 0xDD}},  {"lightgray", {0xDD, 0xDD, 0xDD}},
    {"black", {0x00, 0x00, 0x00}},      {"white", {0xFF, 0xFF, 0xFF}},       {"red", {0xE0, 0x30, 0x30}},
    {"green", {0x30, 0xA0, 0x30}},      {"blue", {0x30, 0x60, 0xE0}},        {"yellow", {0xF0, 0xD0, 0x20}},
    {"orange", {0xF0, 0x90, 0x20}},     {"cyan", {0x20, 0xB0, 0xC0}},        {"magenta", {0xC0, 0x40, 0xC0}},
    {"purple", {0x80, 0x40, 0xB0}},     {"pink", {0xF0, 0xA0, 0xC0}},        {"brown", {0x90, 0x60, 0x30}},
    {"grey", {0x90, 0x90, 0x90}},       {"gray", {0x90, 0x90, 0x90}},
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // The cast matters: std::tolower is undefined for a negative char other than EOF.
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

std::optional<Rgb> ParseColour(std::string_view text) {
    if (text.size() == 7 && text[0] == '#') {
        uint8_t parts[3];
        for (int k = 0; k < 3; ++k) {
            // Pair k sits at 1 + 2k and 2 + 2k: "#F8C8C4" gives F8, C8, C4, and F8 is 15 * 16 + 8
            // = 248.
            const int high = HexDigit(text[1 + 2 * k]), low = HexDigit(text[2 + 2 * k]);
            if (high < 0 || low < 0) return std::nullopt;
            parts[k] = uint8_t(high * 16 + low);
        }
        return Rgb{parts[0], parts[1], parts[2]};
    }
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // The whole text must equal a name, so an empty one, one with spaces around it or "#FFF"
    // yields nothing.
    for (const NamedColour& named : kNames)
        if (named.name == lower) return named.rgb;
    return std::nullopt;
}

}  // namespace logscan
