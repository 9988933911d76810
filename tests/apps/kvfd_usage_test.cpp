// What `kvfd --help`, `kvfd SUBCOMMAND --help` and `kvfd --version` give: the
// text on standard output, nothing on standard error, and exit status 0.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

struct Output {
    int status;
    std::string out, err;
};

Output Kvfd(const std::string& args) {
    const std::filesystem::path err = FreshFolder("kvfd-usage") / "stderr";
    const CommandResult r =
        RunCommand("cd / && " + ShellQuote(KVFD_BIN_DIR "/kvfd") + " " + args + " 2>" + ShellQuote(err.string()));
    return {r.status, r.out, ReadFile(err)};
}

// The version the project is built as, read from its own CMakeLists.txt.
std::string ProjectVersion() {
    const std::string text = ReadFile(std::filesystem::path(KVFD_SOURCE_DIR) / "CMakeLists.txt");
    std::smatch m;
    return std::regex_search(text, m, std::regex(R"(project\(KVFDVW VERSION ([0-9.]+))")) ? m[1].str() : "";
}

TEST(KvfdUsage, VersionIsTheProjectsVersion) {
    const std::string version = ProjectVersion();
    ASSERT_FALSE(version.empty());
    const Output o = Kvfd("--version");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "kvfd " + version + "\n");
    EXPECT_EQ(o.err, "");
}

TEST(KvfdUsage, ProgramHelpListsEverySubcommand) {
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        const Output o = Kvfd(flag);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out.rfind("usage: kvfd SUBCOMMAND", 0), 0u) << o.out;
        for (const char* name : {"classinfo", "run", "render", "view", "gallery"})
            EXPECT_NE(o.out.find(std::string("\n  kvfd ") + name + " "), std::string::npos) << name << "\n" << o.out;
        EXPECT_NE(o.out.find("--version"), std::string::npos) << o.out;
    }
}

struct SubcommandHelp {
    std::string args;                  // words after kvfd, one of them --help or -h
    const char* usage;                 // the first line of the output
    std::vector<std::string> options;  // each must be explained
};

TEST(KvfdUsage, SubcommandHelpShowsItsUsageAndOptionsAndRunsNothing) {
    // --help wins wherever it stands, so nothing below opens a window, reads
    // standard input or writes a file.
    const std::filesystem::path sheet = FreshFolder("kvfd-usage-sheet") / "sheet.png";
    const SubcommandHelp cases[] = {
        {"classinfo --help", "usage: kvfd classinfo [--host-version 1.00|2.00|3.00]", {"--host-version"}},
        {"run --help", "usage: kvfd run [--host-version V] [--design] [--relocate] SCRIPT|-",
         {"--host-version", "--design", "--relocate"}},
        {"run - -h", "usage: kvfd run [--host-version V] [--design] [--relocate] SCRIPT|-", {}},
        {"render --help", "usage: kvfd render FILE ...", {"--out", "--size", "--font", "--set", "--design"}},
        {"render /dev/null --out " + ShellQuote(sheet.string()) + " --help", "usage: kvfd render FILE ...", {}},
        {"view --help", "usage: kvfd view [FILE] ...", {"--font", "--tabs", "--encoding", "--scale", "--size", "--transcript", "--snapshot"}},
        {"view /dev/null --help", "usage: kvfd view [FILE] ...", {}},
        {"gallery --help", "usage: kvfd gallery --out FILE.png", {"--out"}},
        {"gallery --out " + ShellQuote(sheet.string()) + " --help", "usage: kvfd gallery --out FILE.png", {}},
    };
    for (const SubcommandHelp& c : cases) {
        SCOPED_TRACE(c.args);
        const Output o = Kvfd(c.args + " </dev/null");
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out.substr(0, o.out.find('\n')), c.usage);
        for (const std::string& option : c.options)
            EXPECT_NE(o.out.find("\n  " + option + " "), std::string::npos) << option << "\n" << o.out;
    }
    EXPECT_FALSE(std::filesystem::exists(sheet));
}

}  // namespace
