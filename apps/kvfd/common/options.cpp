/*
 * Parses option values and reports errors for the subcommands. The parsers write their results
 * only on success, so a caller's defaults survive a bad word.
 */
#include "options.h"

#include <cstdio>

#include "kvhost/host.h"
#include "subcommand.h"

bool ParseHostVersion(const std::string& text, uint16_t* version) {
    // The comma operator stores the version first and then returns true.
    if (text == "1.00") return *version = 0x0100, true;
    if (text == "2.00") return *version = 0x0200, true;
    if (text == "3.00") return *version = 0x0300, true;
    return false;
}

bool ParseInt(const std::string& text, int low, int high, int* out) {
    int32_t n = 0;
    if (!kvhost::ParseNumber(text, &n) || n < low || n > high) return false;
    *out = n;
    return true;
}

std::string TakeFileWord(const std::string& word, std::string* file) {
    // A lone "-" is one character long and so passes as a file name.
    if (word.size() > 1 && word[0] == '-') return "unknown option '" + word + "'";
    if (!file->empty()) return "unexpected argument '" + word + "'";
    *file = word;
    return "";
}

bool ParseSize(const std::string& text, int low, int high, int* width, int* height) {
    // "640x480" splits at index 3 into "640" and "480"; a second x would stay in the height's
    // text, for ParseInt to judge.
    const size_t x = text.find_first_of("xX");
    int w = 0, h = 0;
    if (x == std::string::npos || !ParseInt(text.substr(0, x), low, high, &w) ||
        !ParseInt(text.substr(x + 1), low, high, &h))
        return false;
    *width = w;
    *height = h;
    return true;
}

int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "kvfd: %s\n", message.c_str());
    return status;
}

int HostVersionOption(const CommandLine& line, size_t* i, uint16_t* version) {
    if (*i + 1 >= line.args.size()) return UsageError(line.usage, "--host-version needs a value (1.00, 2.00 or 3.00)");
    // The index moves before the value is checked, so it has advanced even when the version is
    // bad.
    const std::string& value = line.args[++*i];
    if (!ParseHostVersion(value, version)) return UsageError(line.usage, "bad host version '" + value + "'");
    return 0;
}
