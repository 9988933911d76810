// `cmake --install` gives a tree that works where it lands: kvfd finds its
// libraries and the module, and a program builds against the installed API.
#include <gtest/gtest.h>

#include <fstream>

#include "child_process.h"

namespace {

// The install runs once for the whole suite, and its result is kept for the tests. Each test that
// uses the tree asserts the status first, so a failed install is reported with cmake's output and
// not as missing files.
class InstallTree : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // FreshFolder creates the outer folder; the prefix itself does not exist yet, so the
        // install has to make it.
        prefix_ = FreshFolder("install") / "prefix";
        installed_ = RunCommand("cmake --install " + ShellQuote(KVFD_BUILD_DIR) + " --prefix " +
                                ShellQuote(prefix_.string()) + " 2>&1", 120);
    }
    static inline std::filesystem::path prefix_;
    static inline CommandResult installed_;
};

TEST_F(InstallTree, HoldsTheProgramLibrariesModuleAndHeaders) {
    ASSERT_EQ(installed_.status, 0) << installed_.out;
    for (const char* file : {"bin/kvfd", "lib/kvfd/KVFDVW.so", "lib/kvfd/KVRUN300.so", "lib/kvfd/libkv16.so",
                             "lib/kvfd/libkvhost.so", "lib/kvfd/libkvfd_drawkit.so", "include/kvhost/host.h", "include/kv16/types.h",
                             "include/kv16/vbapi.h"})
        EXPECT_TRUE(std::filesystem::exists(prefix_ / file)) << file;
}

// The host looks for the module beside libkvhost.so, so the installed kvfd
// must work from anywhere, with no library path set.
TEST_F(InstallTree, InstalledKvfdFindsItsModule) {
    ASSERT_EQ(installed_.status, 0) << installed_.out;
    // Starting in / with LD_LIBRARY_PATH unset keeps the working folder and the caller's
    // environment from helping the program find its libraries.
    const CommandResult r =
        RunCommand("cd / && env -u LD_LIBRARY_PATH " + ShellQuote((prefix_ / "bin/kvfd").string()) + " classinfo 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("class KvFileDisplay"), std::string::npos) << r.out;
}

TEST_F(InstallTree, ExampleBuildsAgainstTheInstalledApi) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the installed libraries carry the sanitizer runtime; a plain build cannot link them";
#else
    ASSERT_EQ(installed_.status, 0) << installed_.out;
    if (!OnPath("c++")) GTEST_SKIP() << "no c++ compiler on PATH";
    const std::string lib = (prefix_ / "lib/kvfd").string();
    const std::string program = (prefix_ / "find_word").string();
    // The -rpath option writes the installed library folder into the program, so it finds
    // libkvhost.so when run below without a library path. Compiling gets 120 seconds instead of
    // the default 60.
    const CommandResult built = RunCommand(
        "c++ -std=c++20 -I" + ShellQuote((prefix_ / "include").string()) + " " +
            ShellQuote(std::string(KVFD_SOURCE_DIR) + "/examples/find_word.cpp") + " -o " + ShellQuote(program) +
            " -L" + ShellQuote(lib) + " -lkvhost -Wl,-rpath," + ShellQuote(lib) + " 2>&1",
        120);
    ASSERT_EQ(built.status, 0) << built.out;
    const std::filesystem::path text = prefix_ / "words.txt";
    std::ofstream(text) << "one\ntwo words\nthree\n";
    const CommandResult found = RunCommand(ShellQuote(program) + " " + ShellQuote(text.string()) + " words 2>&1");
    EXPECT_EQ(found.status, 0) << found.out;
    // Standard error is merged into the output, so a stray warning fails this comparison too.
    EXPECT_EQ(found.out, "2: two words\n");
#endif
}

}  // namespace
