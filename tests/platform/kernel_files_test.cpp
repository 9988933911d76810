/*
 * Runs the 16-bit style file calls against real files in a temp folder and checks their results,
 * positions and failure values. The fixture's writers create files with known bytes, and Open
 * keeps the handles it gets so that TearDown can close them before the folder goes. Sequential
 * reads and seeks share one position per handle, while the positional read leaves it alone. Faults
 * and the read hook are not tied to a handle, so a test arms them right before the reads they
 * should hit.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kv16/kernel.h"
#include "kv16/testing.h"

namespace {

namespace fs = std::filesystem;

// A private temp folder for the test's files; every handle opened through
// Open() is closed and every fault is reset afterwards.
class KernelFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kv16-files-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer, and the path is only right to keep after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        FaultReset();
        for (HFILE f : open_) _lclose(f);
        fs::remove_all(dir_);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string path = (dir_ / name).string();
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string WriteSized(const std::string& name, size_t size) {
        std::string bytes(size, '\0');
        // Byte i shows its own offset modulo 26: offset 6 holds 'g' and offset 26 holds 'a' again,
        // so a read from the wrong place shows.
        for (size_t i = 0; i < size; ++i) bytes[i] = char('a' + i % 26);
        return Write(name, bytes);
    }
    HFILE Open(const std::string& path, int mode = OF_READ | OF_SHARE_DENY_NONE) {
        HFILE f = _lopen(path.c_str(), mode);
        if (f != HFILE_ERROR) open_.push_back(f);
        return f;
    }
    fs::path dir_;

private:
    std::vector<HFILE> open_;
};

TEST_F(KernelFiles, OpenGivesSmallPositiveHandlesAndCloseReleasesThem) {
    std::string path = Write("a.txt", "hello");
    size_t before = OpenFileCount();
    HFILE a = _lopen(path.c_str(), OF_READ);
    HFILE b = _lopen(path.c_str(), OF_READ | OF_SHARE_DENY_NONE);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(OpenFileCount(), before + 2);
    EXPECT_STREQ(LastOpenError(), "");
    EXPECT_EQ(_lclose(a), 0);
    EXPECT_EQ(_lclose(a), HFILE_ERROR);
    EXPECT_EQ(_lclose(b), 0);
    EXPECT_EQ(OpenFileCount(), before);
}

TEST_F(KernelFiles, FailedOpensGiveMinusOneWithAReason) {
    std::string file = Write("exists.txt", "x");
    struct Case {
        std::string path;
        int mode;
        std::string reason;
    } cases[] = {
        {(dir_ / "missing.txt").string(), OF_READ, "No such file or directory"},
        {dir_.string(), OF_READ, "Is a directory"},
        {file, 1 /* write */, "files can only be opened for reading"},
        {file, 2 /* read-write */, "files can only be opened for reading"},
        {file, OF_READ | 0x1000 /* create */, "files can only be opened for reading"},
    };
    size_t before = OpenFileCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " mode " + std::to_string(c.mode));
        EXPECT_EQ(Open(c.path, c.mode), HFILE_ERROR);
        EXPECT_EQ(LastOpenError(), c.reason);
    }
    EXPECT_EQ(OpenFileCount(), before);
    EXPECT_EQ(_lopen(nullptr, OF_READ), HFILE_ERROR);
}

TEST_F(KernelFiles, WriteModesNeverTouchTheFile) {
    std::string missing = (dir_ / "not-created.txt").string();
    std::string file = Write("keep.txt", "keep");
    // 1 and 2 ask for writing and for both directions; 0x41 and 0x42 are the same with bit 0x40
    // added, so a further mode bit must not hide the write request.
    for (int mode : {1, 2, 0x41, 0x42}) {
        EXPECT_EQ(Open(missing, mode), HFILE_ERROR);
        EXPECT_EQ(Open(file, mode), HFILE_ERROR);
    }
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(fs::file_size(file), 4u);
}

TEST_F(KernelFiles, FileBeyondSignedOffsetsIsRefused) {
    // 2147483647 is the largest offset a signed 32-bit value can hold, so a file of that size
    // opens and one byte more is refused.
    struct Case {
        off_t size;
        bool opens;
    } cases[] = {{0x7FFFFFFF, true}, {off_t(1) << 31, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string path = (dir_ / ("sparse" + std::to_string(c.size))).string();
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, c.size), 0);
        ::close(fd);
        size_t before = OpenFileCount();
        HFILE f = Open(path);
        EXPECT_EQ(f != HFILE_ERROR, c.opens);
        if (c.opens) {
            EXPECT_EQ(_llseek(f, 0, SEEK_FROM_END), 0x7FFFFFFF);
            // One step past 2147483647 would not fit the result, so the seek is refused instead of
            // wrapping to a negative offset.
            EXPECT_EQ(_llseek(f, 1, SEEK_FROM_CURRENT), -1);
        } else {
            EXPECT_STREQ(LastOpenError(), "file is larger than 2147483647 bytes");
            EXPECT_EQ(OpenFileCount(), before);
        }
    }
}

TEST_F(KernelFiles, ChunkedReadsAtTheEndOfTheFile) {
    // Kept below 0xFFFF, the value _lread gives for failure, so a full chunk cannot be taken for
    // an error.
    constexpr UINT kChunk = 65534;
    struct Case {
        size_t size;
        UINT first, second;
    } cases[] = {{0, 0, 0}, {100, 100, 0}, {65534, 65534, 0}, {65535, 65534, 1}, {131068, 65534, 65534}};
    std::vector<BYTE> buffer(kChunk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        HFILE f = Open(WriteSized(std::string("f").append(std::to_string(c.size)), c.size));
        ASSERT_NE(f, HFILE_ERROR);
        EXPECT_EQ(_lread(f, buffer.data(), kChunk), c.first);
        EXPECT_EQ(_lread(f, buffer.data(), kChunk), c.second);
        if (c.second > 0) {
            // The second read must go on at offset 65534, and 65534 % 26 is 14, so its first byte
            // is 'o'.
            EXPECT_EQ(buffer[0], BYTE('a' + c.first % 26));
        }
    }
}

TEST_F(KernelFiles, HugeReadTakesTheWholeFile) {
    constexpr size_t kSize = 200000;
    HFILE f = Open(WriteSized("big", kSize));
    ASSERT_NE(f, HFILE_ERROR);
    std::vector<BYTE> buffer(kSize + 10);
    EXPECT_EQ(_hread(f, buffer.data(), LONG(buffer.size())), LONG(kSize));
    EXPECT_EQ(buffer[kSize - 1], BYTE('a' + (kSize - 1) % 26));
    EXPECT_EQ(_hread(f, buffer.data(), 10), 0);
    EXPECT_EQ(_hread(f, buffer.data(), -1), -1);
}

TEST_F(KernelFiles, ReadsOnBadHandlesFail) {
    BYTE buffer[4];
    for (HFILE bad : {HFILE(-1), HFILE(0), HFILE(999)}) {
        // _lread returns an unsigned count, so its failure is 0xFFFF where the other read and seek
        // calls give -1.
        EXPECT_EQ(_lread(bad, buffer, 4), UINT(0xFFFF)) << bad;
        EXPECT_EQ(_hread(bad, buffer, 4), -1) << bad;
        EXPECT_EQ(_llseek(bad, 0, SEEK_FROM_START), -1) << bad;
        EXPECT_EQ(_lclose(bad), HFILE_ERROR) << bad;
    }
}

TEST_F(KernelFiles, SeekFromEachOrigin) {
    HFILE f = Open(Write("s.txt", "0123456789"));
    ASSERT_NE(f, HFILE_ERROR);
    // The rows run in order on one handle, and each successful one-byte read moves the position
    // on. After the first row reads '3' the position is 4, so 2 from the current place gives 6;
    // after '7' it is 8, and the refused -9 leaves it there, so the next byte is '8'.
    struct Case {
        LONG offset;
        int origin;
        LONG result;  // -1: refused, position unchanged
        char next;    // byte read after the seek
    } cases[] = {
        {3, SEEK_FROM_START, 3, '3'},   {2, SEEK_FROM_CURRENT, 6, '6'}, {-3, SEEK_FROM_END, 7, '7'},
        {-9, SEEK_FROM_CURRENT, -1, '8'}, {-11, SEEK_FROM_END, -1, '9'}, {0, 3, -1, 0},
        {0, SEEK_FROM_START, 0, '0'},   {20, SEEK_FROM_START, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " from " << c.origin);
        EXPECT_EQ(_llseek(f, c.offset, c.origin), c.result);
        char next = 0;
        UINT n = _lread(f, &next, 1);
        // A next of 0 stands for no byte at all: the unknown origin 3 leaves the position at the
        // end, and a seek to 20 is accepted but lies past the ten bytes.
        EXPECT_EQ(n, c.next ? 1 : 0);
        EXPECT_EQ(next, c.next);
    }
}

TEST_F(KernelFiles, NthReadFails) {
    HFILE f = Open(WriteSized("r", 30));
    ASSERT_NE(f, HFILE_ERROR);
    BYTE buffer[10];
    // Both read calls count towards the same number: the _lread is the first, the _hread is the
    // second and fails, and the third goes through again.
    FaultFailRead(2);
    EXPECT_EQ(_lread(f, buffer, 10), 10);
    EXPECT_EQ(_hread(f, buffer, 10), -1);
    EXPECT_EQ(_lread(f, buffer, 10), 10);
    FaultFailRead(1);
    EXPECT_EQ(_lread(f, buffer, 10), UINT(0xFFFF));
}

TEST_F(KernelFiles, ShortReadReturnsFewerBytesAndKeepsThePositionHonest) {
    HFILE f = Open(WriteSized("r", 30));
    ASSERT_NE(f, HFILE_ERROR);
    BYTE buffer[10];
    FaultShortRead(1, 4);
    EXPECT_EQ(_lread(f, buffer, 10), 6);
    EXPECT_EQ(_llseek(f, 0, SEEK_FROM_CURRENT), 6);
    EXPECT_EQ(_hread(f, buffer, 10), 10);
    EXPECT_EQ(buffer[0], BYTE('a' + 6));
    // Shortened by more than there is: nothing, not a negative count.
    _llseek(f, 28, SEEK_FROM_START);
    // Two bytes remain after 28, and 2 - 5 would be -3; the count stops at 0 and the position does
    // not move.
    FaultShortRead(1, 5);
    EXPECT_EQ(_hread(f, buffer, 10), 0);
    EXPECT_EQ(_llseek(f, 0, SEEK_FROM_CURRENT), 28);
}

// A descriptor that keeps failing with EINTR: a few interruptions are
// retried, an endless run is an error instead of a spin, for every read.
TEST_F(KernelFiles, InterruptedReadsAreRetriedThenFailInsteadOfSpinning) {
    HFILE f = Open(WriteSized("r", 30));
    ASSERT_NE(f, HFILE_ERROR);
    BYTE buffer[10] = {};
    FaultInterruptRead(1, 3);
    EXPECT_EQ(_lread(f, buffer, 10), 10u);
    EXPECT_EQ(buffer[9], BYTE('a' + 9));
    FaultInterruptRead(1, 0, true);
    EXPECT_EQ(_lread(f, buffer, 10), UINT(0xFFFF));
    EXPECT_EQ(_hread(f, buffer, 10), -1);
    EXPECT_EQ(ReadFileAt(f, 0, buffer, 10), -1);
    FaultReset();
    EXPECT_EQ(ReadFileAt(f, 20, buffer, 10), 10);
}

// No bytes where the file still says it has some is an error, not its end;
// at the real end, and past the end of a file that shrank, it is the end.
TEST_F(KernelFiles, AReadThatStopsBeforeTheFilesSizeFails) {
    const std::string path = WriteSized("r", 30);
    HFILE f = Open(path);
    ASSERT_NE(f, HFILE_ERROR);
    BYTE buffer[10];
    FaultEndReadEarly(1, true);
    EXPECT_EQ(_lread(f, buffer, 10), UINT(0xFFFF));
    EXPECT_EQ(_hread(f, buffer, 10), -1);
    EXPECT_EQ(ReadFileAt(f, 25, buffer, 10), -1);
    EXPECT_EQ(ReadFileAt(f, 30, buffer, 10), 0) << "at the end";
    ASSERT_EQ(_llseek(f, 30, SEEK_FROM_START), 30);
    EXPECT_EQ(_lread(f, buffer, 10), 0u);
    FaultReset();
    // The file shrinks under the open handle, so the size has to be looked up again for the read:
    // measured against the old 30, the empty read at 20 would count as an error.
    ASSERT_EQ(::truncate(path.c_str(), 5), 0);
    EXPECT_EQ(ReadFileAt(f, 0, buffer, 10), 5) << "a file that shrank ends at its new size";
    EXPECT_EQ(ReadFileAt(f, 20, buffer, 10), 0);
}

struct HookLog {
    std::string path;
    std::vector<unsigned> readNumbers;
    std::vector<HFILE> files;
};

// Called before the read it is told about. On number 2 it appends four bytes through a stream of
// its own, which closes within the statement, so that very read already finds them.
void GrowFileAfterFirstRead(HFILE f, unsigned readNumber, void* user) {
    auto* log = static_cast<HookLog*>(user);
    log->readNumbers.push_back(readNumber);
    log->files.push_back(f);
    if (readNumber == 2) std::ofstream(log->path, std::ios::binary | std::ios::app) << "TAIL";
}

TEST_F(KernelFiles, ReadHookSeesEveryReadAndCanChangeTheFile) {
    HookLog log;
    log.path = Write("grow", "0123456789");
    HFILE f = Open(log.path);
    ASSERT_NE(f, HFILE_ERROR);
    SetReadHook(GrowFileAfterFirstRead, &log);
    char buffer[32];
    EXPECT_EQ(_lread(f, buffer, 32), 10);
    ASSERT_EQ(_llseek(f, 0, SEEK_FROM_START), 0);
    EXPECT_EQ(_hread(f, buffer, 32), 14);  // the hook appended before this read
    EXPECT_EQ(std::string(buffer + 10, 4), "TAIL");
    EXPECT_EQ(log.readNumbers, (std::vector<unsigned>{1, 2}));
    EXPECT_EQ(log.files, (std::vector<HFILE>{f, f}));
    // The hook holds a pointer to the local log, so it is removed before the log goes out of
    // scope; the read after it must leave the log at two entries.
    SetReadHook(nullptr, nullptr);
    _lread(f, buffer, 1);
    EXPECT_EQ(log.readNumbers.size(), 2u);
}

}  // namespace

namespace {

// The positional read: bytes at the offset, the file position left alone,
// counted for fault injection like the other reads.
TEST_F(KernelFiles, ReadFileAtReadsWithoutMovingThePosition) {
    HFILE f = Open(Write("at.txt", "0123456789"));
    ASSERT_NE(f, HFILE_ERROR);
    ASSERT_EQ(_llseek(f, 2, SEEK_FROM_START), 2);
    char got[8] = {};
    // Only four bytes lie after offset 6, so four of the eight asked for come back; offset 10 is
    // the size itself and gives 0, while a negative offset or count gives -1.
    EXPECT_EQ(ReadFileAt(f, 6, got, 8), 4);
    EXPECT_EQ(std::string(got, 4), "6789");
    EXPECT_EQ(ReadFileAt(f, 10, got, 8), 0);
    EXPECT_EQ(ReadFileAt(f, -1, got, 8), -1);
    EXPECT_EQ(ReadFileAt(f, 0, got, -1), -1);
    EXPECT_EQ(ReadFileAt(HFILE(999), 0, got, 1), -1);
    EXPECT_EQ(_lread(f, got, 3), 3u);
    EXPECT_EQ(std::string(got, 3), "234") << "the position stayed at 2";
    FaultShortRead(1, 2);
    EXPECT_EQ(ReadFileAt(f, 0, got, 5), 3);
    FaultFailRead(2);
    EXPECT_EQ(ReadFileAt(f, 0, got, 5), 5);
    EXPECT_EQ(ReadFileAt(f, 0, got, 5), -1);
    EXPECT_EQ(_llseek(f, 0, SEEK_FROM_CURRENT), 5) << "no read moved it but _lread";
}

TEST_F(KernelFiles, NoteFileTooLargeLeavesTheOversizeReason) {
    // A successful open empties the reason first, so the text seen afterwards comes from
    // NoteFileTooLarge.
    Open(Write("fine.txt", "x"));
    EXPECT_STREQ(LastOpenError(), "");
    NoteFileTooLarge();
    EXPECT_STREQ(LastOpenError(), "file is larger than 2147483647 bytes");
}

}  // namespace
