/*
 * Formats the usage line, usage errors and help text shared by the subcommands.
 */
#include "subcommand.h"

#include <cstdio>

std::string UsageOf(const Subcommand& command) {
    return "kvfd " + std::string(command.name) + " " + std::string(command.synopsis);
}

int UsageError(std::string_view usage, const std::string& message) {
    // The precision bounds the print, since a string_view need not end in a NUL.
    std::fprintf(stderr, "kvfd: %s (usage: %.*s)\n", message.c_str(), int(usage.size()), usage.data());
    return 2;
}

int PrintHelp(const Subcommand& command) {
    std::printf("usage: %s\n\n%.*s", UsageOf(command).c_str(), int(command.help.size()), command.help.data());
    return 0;
}
