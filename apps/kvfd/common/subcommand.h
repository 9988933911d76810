// What every subcommand of kvfd gives the program: its name, its usage and
// one entry of one signature.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct CommandLine {
    std::vector<std::string> args;  // the words after the subcommand's name
    std::string usage;              // the program's usage, which usage errors quote
};

struct Subcommand {
    std::string_view name;
    std::string_view synopsis;  // the words after the name on a usage line
    std::string_view help;      // what --help prints below the usage line
    int (*run)(const CommandLine& line);  // returns the process exit status
};

// "kvfd NAME SYNOPSIS".
std::string UsageOf(const Subcommand& command);
// "kvfd: MESSAGE (usage: USAGE)" on standard error; returns 2.
int UsageError(std::string_view usage, const std::string& message);
// "usage: kvfd NAME SYNOPSIS" and the help text on standard output; returns 0.
int PrintHelp(const Subcommand& command);
