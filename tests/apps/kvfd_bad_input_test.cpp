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
    std::string message;  // the whole standard error, one line
};

const std::string kUsage =
    " (usage: kvfd classinfo [--host-version 1.00|2.00|3.00] | kvfd run [--host-version V] [--design] [--relocate] "
    "SCRIPT|- | kvfd render FILE ... | kvfd view [FILE] ... | kvfd gallery --out FILE.png)";

std::string Script(const std::string& text) { return "printf '%s' " + ShellQuote(text) + " | kvfd run -"; }

// `command` run in a fresh temporary folder that holds FILE, a sparse file of
// `size` bytes; the folder is removed afterwards and the status kept.
std::string WithSparseFile(const std::string& size, const std::string& command) {
    return "d=$(mktemp -d) && cd \"$d\" && truncate -s " + size + " FILE && (" + command +
           "); s=$?; cd / && rm -rf \"$d\"; exit $s";
}

TEST(KvfdBadInput, OneLineNamesTheProblemAndTheStatusFails) {
    const BadInput cases[] = {
        {"wrong subcommand", "kvfd frobnicate", 2, "kvfd: unknown subcommand 'frobnicate'" + kUsage},
        {"host version without its value", "kvfd run --host-version", 2,
         "kvfd: --host-version needs a value (1.00, 2.00 or 3.00)" + kUsage},
        {"classinfo host version without its value", "kvfd classinfo --host-version", 2,
         "kvfd: --host-version needs a value (1.00, 2.00 or 3.00)" + kUsage},
        {"gallery without its path", "kvfd gallery --out", 2, "kvfd: --out needs a path (usage: kvfd gallery --out FILE.png)"},
        {"gallery that cannot write", "kvfd gallery --out /nonexistent/x.png", 2,
         "kvfd: cannot write /nonexistent/x.png: cannot create /nonexistent/x.png"},
        {"control name with a dot", Script("control a.b 0 0 1 1\n"), 2,
         "kvfd: line 1: control name a.b is not an identifier (a letter, then letters, digits or _)"},
        {"quoted control name with a space", Script("control \"a b\" 0 0 1 1\n"), 2,
         "kvfd: line 1: control name \"a b\" is not an identifier (a letter, then letters, digits or _)"},
        // Focus bounces between the control and the Find dialog through the
        // queue, each handler answering with new input.
        {"handlers that keep injecting input",
         Script("control fd 0 0 200 100\nkey a\non LostFocus key b\non GotFocus dialog press Cancel\n"
                "set SearchDialog \"abc\"\nget FindString\n"),
         2,
         "kvfd: line 5: event handlers keep injecting input (more than 10000 keys, mouse or dialog actions from this "
         "line); stopped"},
        // Each handler opens the Find dialog again inside the last one's loop.
        {"handlers that keep opening the Find dialog",
         Script("control fd 0 0 200 100\nkey a\non LostFocus key Ctrl+End\non GotFocus set SearchDialog \" \"\n"
                "set SearchDialog \"abc\"\nget FindString\n"),
         2,
         "kvfd: line 5: event handlers keep injecting input (more than 10000 keys, mouse or dialog actions from this "
         "line); stopped"},
        // A drag held outside scrolls on a timer; each step's MouseMove reloads
        // the file, so the end where the scrolling would stop never comes.
        {"handlers that keep undoing a drag's progress",
         Script("control fd 10 10 300 120\nset FileName \"" KVFD_TEST_DATA "/hundred_lines.txt\"\n"
                "on MouseMove set FileName \"" KVFD_TEST_DATA "/hundred_lines.txt\"\n"
                "mouse down 0 0\nmouse move 1000 1000\nkey Ctrl+7\n"),
         2, "kvfd: line 6: event handlers keep running (more than 100010 times from this line); stopped"},
        {"oversized file", WithSparseFile("3000000000", Script("control fd 0 0 100 100\nset FileName \"FILE\"\n")), 0,
         "kvfd: line 2: cannot open \"FILE\": file is larger than 2147483647 bytes"},
        {"no subcommand", "kvfd", 2, "kvfd: missing subcommand" + kUsage},
        {"viewer renderer that is not one", "kvfd view --renderer gl", 2,
         "kvfd: --renderer needs surface, software or accelerated"},
        // Named before anything is read: the message is of the name, not of the file or the pipe.
        {"viewer encoding iconv does not know, for a file", "kvfd view /nonexistent/f.txt --encoding no-such-code", 2,
         "kvfd: --encoding: iconv knows no encoding named 'no-such-code' (iconv -l lists them)"},
        {"viewer encoding iconv does not know, for a pipe", "echo words | kvfd view --encoding no-such-code -", 2,
         "kvfd: --encoding: iconv knows no encoding named 'no-such-code' (iconv -l lists them)"},
        {"wrong option of a subcommand", "kvfd classinfo --bogus", 2, "kvfd: unexpected argument '--bogus'" + kUsage},
        {"script missing", "kvfd run --design", 2, "kvfd: run needs a SCRIPT (or - for standard input)" + kUsage},
        {"bad host version", "kvfd run --host-version 4.00 -", 2, "kvfd: bad host version '4.00'" + kUsage},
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
        EXPECT_EQ(r.out, c.message + "\n");
    }
}

// The transcript shows the error as the program gets it, the reason goes to
// standard error in between, and the script goes on.
TEST(KvfdBadInput, RefusedFileKeepsItsErrorLineAndTellsWhy) {
    const CommandResult r = RunCommand(
        "PATH=" + ShellQuote(KVFD_BIN_DIR) + ":\"$PATH\" && { " +
        WithSparseFile("2147483648", Script("control fd 0 0 100 100\nset FileName \"FILE\"\nget TotalLines\n")) +
        "; } 2>&1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "error 380: Invalid property value\n"
              "kvfd: line 2: cannot open \"FILE\": file is larger than 2147483647 bytes\n"
              "TotalLines = 0\n");
}

}  // namespace
