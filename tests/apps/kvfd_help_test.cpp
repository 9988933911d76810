// `kvfd run` prints every call of the help function: a right double-click
// asks for help on the control at design time, and for nothing at run time.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "child_process.h"

namespace {

std::string RunScript(const std::string& options, const std::string& script) {
    const CommandResult r =
        RunCommand("printf '%s' " + ShellQuote(script) + " | " + KVFD_BIN_DIR "/kvfd run " + options + " -");
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
}

const std::string kDoubleClick = "form 300 200\ncontrol fd 10 10 200 100\nrdblclick 20 20\nrdblclick 30 30\n";

TEST(KvfdRunHelp, RightDoubleClickAtDesignTimeCallsHelp) {
    const std::string out = RunScript("--design", kDoubleClick);
    const std::regex line("help 3 [0-9]+ \"qdx300.hlp\"\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(out.begin(), out.end(), line), std::sregex_iterator()), 2) << out;
}

TEST(KvfdRunHelp, RightDoubleClickAtRunTimeCallsNothing) {
    const std::string out = RunScript("", kDoubleClick);
    EXPECT_EQ(out.find("help "), std::string::npos) << out;
}

}  // namespace
