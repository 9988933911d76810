// The tests' main: every test process gets a scratch folder of its own,
// named in TMPDIR and TEST_TMPDIR (so testing::TempDir(), the C++ library's
// temp_directory_path() and any program a test starts write into it), and
// removes it when the tests end. Files a test forgets, or leaves for the
// child it started, go with it: runs after runs never fill the disk.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::string MakeScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kvfd-tests.XXXXXX";
    if (!mkdtemp(pattern.data())) return {};
    setenv("TMPDIR", pattern.c_str(), 1);
    setenv("TEST_TMPDIR", pattern.c_str(), 1);
    return pattern;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string scratch = MakeScratchFolder();
    if (scratch.empty()) {
        std::perror("kvfd tests: no scratch folder");
        return 2;
    }
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return result;
}
