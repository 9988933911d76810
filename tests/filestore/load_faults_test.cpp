// Loading under faults: no index memory, failed reads, a file that changes
// between the counting and the indexing pass.
#include <fstream>

#include "loaded_control.h"

using namespace filestoretest;

namespace {

constexpr WORD kLoadStart = 9;

TEST_F(LoadedControl, NoMemoryForTheIndexEndsTheLoadWithoutAFile) {
    ASSERT_EQ(Load("old\nfile\n", "old"), 0);
    // The next allocation after LoadStart is the line table's.
    host.onEvent = [](HCTL, WORD event) {
        if (event == kLoadStart) FaultFailAllocation(1);
    };
    host.events.clear();
    EXPECT_EQ(Load("a\nb\nc\n", "new"), 7);
    EXPECT_EQ(host.events, (std::vector<std::string>{"event 9", "event 8"}));
    EXPECT_EQ(Record().FileHandle, -1);
    EXPECT_EQ(Record().LineTableHandle, 0);
    EXPECT_EQ(FARPTR(Record().LineTable), 0u);
    EXPECT_EQ(Record().TotalLines, 0);
    EXPECT_EQ(Record().TotalBytes, 0);
    EXPECT_EQ(Record().LastLine, 0);
    EXPECT_EQ(OpenFileCount(), openFilesBefore);
    // The control recovers with the next load.
    host.onEvent = nullptr;
    EXPECT_EQ(Load("x\n", "again"), 0);
    EXPECT_EQ(Record().TotalLines, 1);
}

struct ReadFaultCase {
    const char* name;
    unsigned failingRead;  // 1: the counting pass, 2: the indexing pass (one chunk each)
    LONG totalLines, totalBytes;
};

class LoadReadFault : public LoadedControl, public ::testing::WithParamInterface<ReadFaultCase> {};

TEST_P(LoadReadFault, EndsThePassWithAConsistentIndex) {
    const auto& c = GetParam();
    FaultFailRead(c.failingRead);
    ASSERT_EQ(Load("ab\ncd\nef\n"), 0);
    EXPECT_EQ(Record().TotalLines, c.totalLines);
    EXPECT_EQ(Record().TotalBytes, c.totalBytes);
    ExpectConsistentTable();
    EXPECT_EQ(host.events, (std::vector<std::string>{"event 9", "event 8"}));
}

INSTANTIATE_TEST_SUITE_P(
    Reads, LoadReadFault,
    ::testing::Values(
        // No line feed counted: the index stops before the first one.
        ReadFaultCase{"counting", 1, 1, 2},
        // Nothing indexed: the file counts as empty.
        ReadFaultCase{"indexing", 2, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed read inside a multi-chunk pass: bytes after it are never examined.
TEST_F(LoadedControl, AFailedSecondChunkOfTheIndexingPassEndsItAtTheFirstChunk) {
    std::string content(100000, 'z');
    for (size_t i = 9; i < content.size(); i += 10) content[i] = '\n';
    FaultFailRead(4);  // counting: reads 1 and 2; indexing: 3 and 4
    ASSERT_EQ(Load(content), 0);
    EXPECT_EQ(Record().TotalBytes, 65534);
    EXPECT_EQ(Record().TotalLines, 6554) << "6553 whole lines and the cut one";
    ExpectConsistentTable();
}

struct Rewrite {
    std::string path, bytes;
    static void Hook(HFILE, unsigned readNumber, void* user) {
        auto* self = static_cast<Rewrite*>(user);
        if (readNumber == 2) std::ofstream(self->path, std::ios::binary | std::ios::trunc) << self->bytes;
    }
};

struct ChangeCase {
    const char* name;
    std::string before, after;
    LONG totalLines, totalBytes;
};

class LoadChangingFile : public LoadedControl, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(LoadChangingFile, NeverIndexesPastTheCountedLines) {
    const auto& c = GetParam();
    Rewrite rewrite{TempPath("changing"), c.after};
    paths.push_back(rewrite.path);
    std::ofstream(rewrite.path, std::ios::binary) << c.before;
    SetReadHook(&Rewrite::Hook, &rewrite);
    ASSERT_EQ(host.SetStringProperty(control, kFileName, rewrite.path), 0);
    SetReadHook(nullptr, nullptr);
    EXPECT_EQ(Record().TotalLines, c.totalLines);
    EXPECT_EQ(Record().TotalBytes, c.totalBytes);
    EXPECT_EQ(Table().size(), size_t(std::count(c.before.begin(), c.before.end(), '\n') + 3));
    ExpectConsistentTable();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LoadChangingFile,
    ::testing::Values(
        // Grown: indexed up to the first line feed that was not counted.
        ChangeCase{"grew", "a\nb\n", "a\nb\ncc\ndd\n", 3, 6},
        ChangeCase{"grewUnterminated", "a\nb", "a\nb\nc\n", 2, 3},
        // Shrunk: indexed to its new end; the unused entries repeat it.
        ChangeCase{"shrank", "a\nb\nc\nd\n", "a\nb", 2, 3},
        ChangeCase{"emptied", "a\nb\n", "", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadedControl, AFileTooLargeForTheOffsetsIsRefused) {
    const std::string path = TempPath("huge");
    paths.push_back(path);
    {
        std::ofstream(path, std::ios::binary) << "x";
    }
    ASSERT_EQ(truncate(path.c_str(), off_t(1) << 31), 0);  // sparse: 2^31 bytes
    EXPECT_EQ(host.SetStringProperty(control, kFileName, path), 380);
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(Record().FileHandle, -1);
    EXPECT_NE(std::string(LastOpenError()), "") << "the reason stays for the front end";
}

}  // namespace
