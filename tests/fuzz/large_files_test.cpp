// The large files scripts load: their sizes either side of the one-pass
// size, change lines read back as written, and a session's change applied
// at its read and undone when the session ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "kv16/kernel.h"
#include "kv16/testing.h"
#include "large_files.h"

namespace {

using namespace kvfuzz;
namespace fs = std::filesystem;

class LargeFiles : public ::testing::Test {
protected:
    // Runs after the test body, so a session is gone and has remade its files before the folder is
    // removed.
    void TearDown() override { fs::remove_all(folder_); }
    // The process id keeps test processes that run at the same time out of each other's folders.
    const fs::path folder_ = fs::temp_directory_path() / ("kvfd_large_test_" + std::to_string(getpid()));
};

TEST_F(LargeFiles, AreMadeAtTheirSizesAndResolvedInScripts) {
    const LargeFileSession session(folder_, {});
    EXPECT_EQ(fs::file_size(folder_ / "exact_8m.txt"), uintmax_t(8) << 20);
    EXPECT_EQ(fs::file_size(folder_ / "under_8m.txt"), (uintmax_t(8) << 20) - 1);
    EXPECT_GT(fs::file_size(folder_ / "search_20m.txt"), uintmax_t(20) << 20);
    EXPECT_EQ(session.Resolve("set FileName \"@large/zeros_9m.bin\"\n"),
              "set FileName \"" + (folder_ / "zeros_9m.bin").string() + "\"\n");
    // An unknown name is turned down before the path is opened, so no file x appears.
    EXPECT_FALSE(MakeLargeFile("not_one_of_them.txt", folder_ / "x"));
}

TEST_F(LargeFiles, ChangeLinesReadBackAndMalformedOnesAreIgnored) {
    const FileChange grow{"lines_9m.txt", 40, FileChange::Kind::Grow, 65536};
    const FileChange shrink{"zeros_9m.bin", 3, FileChange::Kind::Shrink, 1};
    // Three lines have the right shape but one bad value each: a file that is not in the layouts,
    // read 0 where counting starts at 1, and a kind that is neither grow nor shrink. The last is
    // an ordinary command.
    const std::string script = ChangeLine(grow) + "\n" + ChangeLine(shrink) + "\n" +
                               "# fuzz change other.txt at read 1 grow 5\n"
                               "# fuzz change lines_9m.txt at read 0 grow 5\n"
                               "# fuzz change lines_9m.txt at read 2 swap 5\n"
                               "set FileName \"@large/lines_9m.txt\"\n";
    const std::vector<FileChange> changes = ChangesOf(script);
    ASSERT_EQ(changes.size(), 2u);
    // FileChange has no comparison of its own, so the written lines are compared instead;
    // ChangeLine puts all four fields in.
    EXPECT_EQ(ChangeLine(changes[0]), ChangeLine(grow));
    EXPECT_EQ(ChangeLine(changes[1]), ChangeLine(shrink));
}

// The reads here are the platform's own, so the hook counts them as a
// control's load would.
TEST_F(LargeFiles, AChangeLandsAtItsReadAndIsUndoneAfterTheSession) {
    const fs::path path = folder_ / "under_8m.txt";
    const uintmax_t original = (uintmax_t(8) << 20) - 1;
    {
        // The second change waits for read 3, and the test reads twice, so it covers a change that
        // stays unapplied.
        LargeFileSession session(folder_, {{"under_8m.txt", 2, FileChange::Kind::Shrink, 4096},
                                           {"exact_8m.txt", 3, FileChange::Kind::Grow, 100}});
        const HFILE f = _lopen(path.c_str(), OF_READ);
        ASSERT_NE(f, HFILE_ERROR);
        char buffer[16];
        _lread(f, buffer, sizeof buffer);
        EXPECT_EQ(session.Applied(), 0u);
        EXPECT_EQ(fs::file_size(path), original);
        _lread(f, buffer, sizeof buffer);
        EXPECT_EQ(session.Applied(), 1u);
        EXPECT_EQ(fs::file_size(path), original - 4096);
        _lclose(f);
    }
    // The session's destructor ran at the closing brace: the file is back from 8384511 bytes to
    // 8388607.
    EXPECT_EQ(fs::file_size(path), original);
    EXPECT_EQ(fs::file_size(folder_ / "exact_8m.txt"), uintmax_t(8) << 20) << "a change never reached stays undone";
}

}  // namespace
