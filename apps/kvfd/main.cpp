// kvfd: front ends of the KvFileDisplay control, one subcommand each.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "classinfo/classinfo.h"
#include "common/subcommand.h"
#include "gallery/gallery.h"
#include "render/render.h"
#include "run/script_runner.h"
#include "view/view.h"

namespace {

// The order here is the order in the synopsis and in the program help.
const Subcommand* const kSubcommands[] = {&kClassInfoCommand, &kRunCommand, &kRenderCommand, &kViewCommand,
                                          &kGalleryCommand};

bool IsHelp(std::string_view word) { return word == "--help" || word == "-h"; }

// Every subcommand's usage on one line.
std::string Synopsis() {
    std::string line;
    for (const Subcommand* c : kSubcommands) line += (line.empty() ? "" : " | ") + UsageOf(*c);
    return line;
}

int PrintProgramHelp() {
    std::printf("usage: kvfd SUBCOMMAND [OPTION]...\n\n");
    for (const Subcommand* c : kSubcommands)
        std::printf("  %s\n", UsageOf(*c).c_str());
    std::printf("\n  kvfd SUBCOMMAND --help   what a subcommand does and its options\n"
                "  kvfd --version          the version\n");
    return 0;
}

}  // namespace

// Handles the program's own options first, then hands over to the subcommand of that exact name,
// whose result becomes the exit code.
int main(int argc, char** argv) {
    if (argc < 2) return UsageError(Synopsis(), "missing subcommand");
    const std::string command = argv[1];
    if (IsHelp(command)) return PrintProgramHelp();
    if (command == "--version") return std::printf("kvfd %s\n", KVFD_VERSION), 0;
    // Holds only the words after the subcommand: for "kvfd render a.txt" that is just a.txt. As
    // argc is at least 2 here, argv + 2 is at most the end of the array.
    const CommandLine line{std::vector<std::string>(argv + 2, argv + argc), Synopsis()};
    for (const Subcommand* c : kSubcommands) {
        if (c->name != command) continue;
        // A help word wins wherever it stands, even as an option's value, so "render a.txt --out
        // -h" prints the help and the subcommand does not run.
        for (const std::string& word : line.args)
            if (IsHelp(word)) return PrintHelp(*c);
        return c->run(line);
    }
    return UsageError(Synopsis(), "unknown subcommand '" + command + "'");
}
