// What a user who types something wrong gets from kvfd: one line on standard
// error that names the problem, and a failing exit status.
#include <gtest/gtest.h>

#include <string>

#include "child_process.h"

namespace {

struct BadInput {
    const char* what;
    std::string command;  // run with kvfd's folder first on PATH
    int status;
    const char* message;  // the whole standard error, one line
};

std::string Script(const std::string& text) { return "printf '%s' " + ShellQuote(text) + " | kvfd run -"; }

TEST(KvfdBadInput, OneLineNamesTheProblemAndTheStatusFails) {
    const BadInput cases[] = {
        {"wrong subcommand", "kvfd frobnicate", 2,
         "kvfd: unknown subcommand 'frobnicate' (usage: kvfd classinfo [--host-version 1.00|2.00|3.00] | kvfd run "
         "[--host-version V] [--design] [--relocate] SCRIPT|- | kvfd render FILE ... | kvfd view [FILE] ... | kvfd "
         "gallery --out FILE.png)"},
        {"missing script", "kvfd run /nonexistent/s.kvs", 2, "kvfd: cannot open script /nonexistent/s.kvs"},
        {"script that is a folder", "kvfd run /tmp", 2, "kvfd: cannot open script /tmp: Is a directory"},
        {"missing file to render", "kvfd render /nonexistent/f.txt --out /dev/null", 2,
         "kvfd: cannot display '/nonexistent/f.txt': Invalid property value (380): No such file or directory"},
        {"bad number", Script("control fd 0 0 300 200\nset TopLineNumber 1O\n"), 2, "kvfd: line 2: bad number 1O"},
        {"form wider than 16 bits", Script("form 70000 100\n"), 2,
         "kvfd: line 1: cannot create a form of 70000 by 100 pixels"},
        {"empty form", Script("form 0 0\n"), 2, "kvfd: line 1: cannot create a form of 0 by 0 pixels"},
        {"negative form", Script("form -5 100\n"), 2, "kvfd: line 1: cannot create a form of -5 by 100 pixels"},
        {"control wider than 16 bits", Script("control fd 0 0 100000 50\n"), 2, "kvfd: line 1: cannot create control fd"},
        {"run-time property at design time", "printf 'control fd 0 0 300 200\\nget SelText\\n' | kvfd run --design -", 2,
         "kvfd: line 2: SelText is available at run time only"},
        {"run-time property rendered at design time", "kvfd render /dev/null --design --set TopLineNumber=3 --out /dev/null",
         2, "kvfd: TopLineNumber is available at run time only"},
        {"unknown property rendered at design time", "kvfd render /dev/null --design --set Bogus=3 --out /dev/null", 2,
         "kvfd: no property 'Bogus'"},
        {"control of negative size", Script("control fd 0 0 -10 50\n"), 2, "kvfd: line 1: cannot create control fd"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandResult r =
            RunCommand("cd / && PATH=" + ShellQuote(KVFD_BIN_DIR) + ":\"$PATH\" && (" + c.command + ") 2>&1 >/dev/null");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, std::string(c.message) + "\n");
    }
}

}  // namespace
