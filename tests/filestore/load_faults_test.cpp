// Loading under faults: no index memory, failed reads, a file that changes
// between the counting and the indexing pass.
#include <sys/stat.h>

#include <fstream>

#include "loaded_control.h"
#include "kv16/testing.h"

using namespace filestoretest;

namespace {


TEST_F(LoadedControl, NoMemoryForTheIndexEndsTheLoadWithoutAFile) {
    ASSERT_EQ(Load("old\nfile\n", "old"), 0);
    // The next allocation after LoadStart is the line table's.
    host.onEvent = [](HCTL, WORD event) {
        if (event == EVENT_LoadStart) FaultFailAllocation(1);
    };
    host.events.clear();
    EXPECT_EQ(Load("a\nb\nc\n", "new"), ERR_OUT_OF_MEMORY);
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

// A failed read in either pass is no success with a truncated index: the
// load ends without a file, as after a failed open, and says why.
class LoadReadFault : public LoadedControl, public ::testing::WithParamInterface<unsigned> {};

TEST_P(LoadReadFault, EndsTheLoadWithoutAFileAndADeviceError) {
    std::string content(100000, 'z');
    for (size_t i = 9; i < content.size(); i += 10) content[i] = '\n';
    ASSERT_EQ(Load("old\nfile\n", "old"), 0);
    host.events.clear();
    FaultFailRead(GetParam());
    EXPECT_EQ(Load(content), ERR_DEVICE_IO);
    EXPECT_EQ(host.events, (std::vector<std::string>{"event 9", "event 8"}));
    EXPECT_EQ(Record().FileHandle, -1);
    EXPECT_EQ(Record().LineTableHandle, 0);
    EXPECT_EQ(Record().TotalLines, 0);
    EXPECT_EQ(Record().TotalBytes, 0);
    EXPECT_EQ(OpenFileCount(), openFilesBefore);
    FaultReset();
    EXPECT_EQ(Load("x\n", "again"), 0);
    EXPECT_EQ(Record().TotalLines, 1);
}

// Two chunks per pass: counting reads 1 and 2, indexing reads 3 and 4.
INSTANTIATE_TEST_SUITE_P(Reads, LoadReadFault, ::testing::Values(1u, 2u, 3u, 4u));

// Reads that never give bytes, for the two passes of a small file and the
// threads of a large one: interrupted for ever, or stopping before a size
// the file still has. Either ends the load as a read error, not as a spin
// or a shorter file; one such read in the single pass is decided again by
// the sequential passes, which read the whole file.
struct ReadTrouble {
    const char* name;
    size_t size;
    void (*arm)(bool every);
    bool every;
    LONG result;
};

class LoadReadTrouble : public LoadedControl, public ::testing::WithParamInterface<ReadTrouble> {};

TEST_P(LoadReadTrouble, IsAReadErrorUnlessTheFileThenReadsWhole) {
    const ReadTrouble& c = GetParam();
    std::string content(c.size, 'z');
    for (size_t i = 99; i < content.size(); i += 100) content[i] = '\n';
    host.events.clear();
    c.arm(c.every);
    EXPECT_EQ(Load(content), c.result);
    EXPECT_TRUE(FaultFired());
    EXPECT_EQ(host.events, (std::vector<std::string>{"event 9", "event 8"}));
    if (c.result == 0) {
        EXPECT_EQ(Record().TotalBytes, LONG(c.size));
        EXPECT_EQ(Record().TotalLines, LONG(c.size / 100 + (c.size % 100 != 0)));  // the last line may be unended
        ExpectConsistentTable();
    } else {
        EXPECT_EQ(Record().FileHandle, -1);
        EXPECT_EQ(Record().LineTableHandle, 0);
        EXPECT_EQ(Record().TotalLines, 0);
        EXPECT_EQ(OpenFileCount(), openFilesBefore);
    }
}

void InterruptForEver(bool every) { FaultInterruptRead(1, 0, every); }
void EndEarly(bool every) { FaultEndReadEarly(1, every); }

constexpr size_t kSmall = 100000, kLarge = size_t(9) << 20;  // two passes; one pass on threads

INSTANTIATE_TEST_SUITE_P(
    Reads, LoadReadTrouble,
    ::testing::Values(ReadTrouble{"smallInterrupted", kSmall, InterruptForEver, true, ERR_DEVICE_IO},
                      ReadTrouble{"largeInterrupted", kLarge, InterruptForEver, true, ERR_DEVICE_IO},
                      ReadTrouble{"smallEndsEarly", kSmall, EndEarly, true, ERR_DEVICE_IO},
                      ReadTrouble{"smallEndsEarlyOnce", kSmall, EndEarly, false, ERR_DEVICE_IO},
                      ReadTrouble{"largeEndsEarly", kLarge, EndEarly, true, ERR_DEVICE_IO},
                      ReadTrouble{"largeEndsEarlyOnce", kLarge, EndEarly, false, 0},
                      ReadTrouble{"largeInterruptedOnce", kLarge, InterruptForEver, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A short read is no error: it ends the pass like the end of the file.
TEST_F(LoadedControl, AShortReadEndsThePassWithAConsistentIndex) {
    FaultShortRead(2, 4);  // the indexing pass sees "ab\ncd"
    ASSERT_EQ(Load("ab\ncd\nef\n"), 0);
    EXPECT_EQ(Record().TotalLines, 2);
    EXPECT_EQ(Record().TotalBytes, 5);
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
    Rewrite rewrite{TestTempPath("changing"), c.after};
    paths.push_back(rewrite.path);
    std::ofstream(rewrite.path, std::ios::binary) << c.before;
    SetReadHook(&Rewrite::Hook, &rewrite);
    ASSERT_EQ(host.SetStringProperty(control, PROP_FileName, rewrite.path), 0);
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

// A device that never ends is refused like an oversized file once its bytes
// pass the largest offset; streams that end load as what they gave.
TEST_F(LoadedControl, AStreamPastTheLargestOffsetIsRefused) {
    EXPECT_EQ(host.SetStringProperty(control, PROP_FileName, "/dev/zero"), ERR_INVALID_PROPERTY_VALUE);
    EXPECT_EQ(host.events, (std::vector<std::string>{"event 9", "event 8"}));
    EXPECT_EQ(Record().FileHandle, -1);
    EXPECT_EQ(Record().LineTableHandle, 0);
    EXPECT_EQ(Record().TotalBytes, 0);
    EXPECT_STREQ(LastOpenError(), "file is larger than 2147483647 bytes");
    EXPECT_EQ(OpenFileCount(), openFilesBefore);
}

TEST_F(LoadedControl, StreamsThatEndStillLoad) {
    EXPECT_EQ(host.SetStringProperty(control, PROP_FileName, "/proc/self/status"), 0);
    EXPECT_GT(Record().TotalLines, 1);
    ExpectConsistentTable();
    const std::string fifo = TestTempPath("fifo");
    paths.push_back(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(host.SetStringProperty(control, PROP_FileName, fifo), 0) << "a pipe nobody writes ends at once";
    EXPECT_NE(Record().FileHandle, -1);
}

TEST_F(LoadedControl, AFileTooLargeForTheOffsetsIsRefused) {
    const std::string path = TestTempPath("huge");
    paths.push_back(path);
    {
        std::ofstream(path, std::ios::binary) << "x";
    }
    ASSERT_EQ(truncate(path.c_str(), off_t(1) << 31), 0);  // sparse: 2^31 bytes
    EXPECT_EQ(host.SetStringProperty(control, PROP_FileName, path), ERR_INVALID_PROPERTY_VALUE);
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(Record().FileHandle, -1);
    EXPECT_NE(std::string(LastOpenError()), "") << "the reason stays for the front end";
}

}  // namespace
