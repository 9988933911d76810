#include "options.h"

#include <cstdio>

bool ParseHostVersion(const std::string& text, uint16_t* version) {
    if (text == "1.00") return *version = 0x0100, true;
    if (text == "2.00") return *version = 0x0200, true;
    if (text == "3.00") return *version = 0x0300, true;
    return false;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr,
                 "kvfd: %s (usage: kvfd classinfo [--host-version 1.00|2.00|3.00] | kvfd run [--host-version V] "
                 "[--design] [--relocate] SCRIPT|- | kvfd render FILE ... | kvfd view [FILE] ... | kvfd gallery --out FILE.png)\n",
                 message.c_str());
    return 2;
}

int HostVersionOption(int argc, char** argv, int* i, uint16_t* version) {
    if (*i + 1 >= argc) return UsageError("--host-version needs a value (1.00, 2.00 or 3.00)");
    const std::string value = argv[++*i];
    if (!ParseHostVersion(value, version)) return UsageError("bad host version '" + value + "'");
    return 0;
}
