// File windows: a registered name opens a byte range of a real file, and
// only registered names do.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kv16/file_window.h"
#include "kv16/kernel.h"
#include "kv16/testing.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMode = OF_READ | OF_SHARE_DENY_NONE;

// The helpers form a chain: Write makes a file, Window registers a range of it and remembers the
// name, Open opens that name and remembers the handle. TearDown undoes whatever went through them,
// so a test that calls the platform directly has to clean up by itself.
class FileWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the same string then holds the
        // directory's path.
        std::string pattern = (fs::temp_directory_path() / "kv16-windows-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        registeredBefore_ = RegisteredFileWindows();
    }
    void TearDown() override {
        FaultReset();
        for (HFILE f : open_) _lclose(f);
        // A test may already have dropped a name, so the result is ignored here. The count below
        // is what proves that no registration is left over.
        for (const std::string& name : names_) UnregisterFileWindow(name.c_str());
        EXPECT_EQ(RegisteredFileWindows(), registeredBefore_);
        fs::remove_all(dir_);
    }
    // An existing file of that name is overwritten. The temporary stream closes at the end of its
    // statement, so the bytes are in the file before the path is returned.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A window on a path, or on a descriptor of it (closed again at once:
    // the platform holds its own).
    enum class On { Path, Descriptor };
    // A refused registration is reported as a failure and gives an empty name, so cases that
    // expect a refusal call the register functions directly.
    std::string Window(const std::string& path, int64_t start, int64_t length, On on = On::Path) {
        const char* name = nullptr;
        if (on == On::Path) {
            name = RegisterFileWindow(path.c_str(), start, length);
        } else if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            name = RegisterFileWindowOnDescriptor(fd, start, length);
            ::close(fd);
        }
        EXPECT_NE(name, nullptr);
        if (!name) return "";
        names_.push_back(name);
        return name;
    }
    // Failure is passed on without a complaint, because many tests expect it. Handles that did
    // open are closed in TearDown.
    HFILE Open(const std::string& name) {
        const HFILE f = _lopen(name.c_str(), kMode);
        if (f != HFILE_ERROR) open_.push_back(f);
        return f;
    }
    static std::string ReadAll(HFILE f) {
        std::string all;
        char chunk[7];  // odd, so reads end inside the window and at its edge
        // Zero means the end and UINT(-1) an error. Both stop the loop, so a failed read shows up
        // as missing text.
        for (UINT n; (n = _lread(f, chunk, sizeof chunk)) != 0 && n != UINT(-1);) all.append(chunk, n);
        return all;
    }
    // An error gets a text of its own, to keep it apart from an empty read at or past the end. A
    // short read returns just the bytes that arrived.
    static std::string ReadAt(HFILE f, LONG offset, LONG count) {
        std::string bytes(size_t(count), '?');
        const LONG n = ReadFileAt(f, offset, bytes.data(), count);
        return n < 0 ? "<error>" : bytes.substr(0, size_t(n));
    }
    fs::path dir_;

private:
    std::vector<HFILE> open_;
    std::vector<std::string> names_;
    size_t registeredBefore_ = 0;
};

// Twenty bytes, each naming its own offset: byte 5 is 5, byte 10 is a, byte 19 is j. The text read
// thus tells where in the file it came from.
const std::string kDigits = "0123456789abcdefghij";

TEST_F(FileWindows, AWindowReadsSeeksAndEndsAsAFileOfItsOwn) {
    const std::string path = Write("digits", kDigits);
    // A window starting at 5 with length 8 covers bytes 5 to 12. A window may reach past the end
    // of the file or start beyond it, and it then holds what is there, possibly nothing.
    struct Case {
        int64_t start, length;
        std::string bytes;
    } cases[] = {
        {0, FILE_WINDOW_TO_END, kDigits},
        {5, 8, "56789abc"},
        {5, FILE_WINDOW_TO_END, "56789abcdefghij"},
        {15, 100, "fghij"},  // longer than what the file holds from there
        {20, 3, ""},         // at the end
        {30, FILE_WINDOW_TO_END, ""},
        {3, 0, ""},
    };
    for (const On on : {On::Path, On::Descriptor})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.length) + (on == On::Path ? " on the path" : " on a descriptor"));
        const HFILE f = Open(Window(path, c.start, c.length, on));
        ASSERT_NE(f, HFILE_ERROR) << LastOpenError();
        EXPECT_EQ(ReadAll(f), c.bytes);
        const LONG size = LONG(c.bytes.size());
        // Offsets count from the start of the window, so its end is its size, wherever it lies in
        // the file.
        EXPECT_EQ(_llseek(f, 0, SEEK_FROM_END), size);
        EXPECT_EQ(_llseek(f, 0, SEEK_FROM_CURRENT), size);
        // Position 1 is accepted even in an empty window. The read below then gets what is left
        // after it, at most two bytes: none for an empty window, two for the five bytes of fghij.
        EXPECT_EQ(_llseek(f, 1, SEEK_FROM_START), 1);
        char two[2];
        EXPECT_EQ(_hread(f, two, 2), std::min<LONG>(2, std::max<LONG>(0, size - 1)));
        EXPECT_EQ(ReadAt(f, 0, 100), c.bytes) << "a positional read stops at the window's end";
        // The start is clamped because substr throws when it lies beyond the end of the string, as
        // it would for the empty windows.
        EXPECT_EQ(ReadAt(f, 2, 3), c.bytes.substr(std::min<size_t>(2, c.bytes.size()), 3));
        // Reading past the end gives no bytes and is not an error.
        EXPECT_EQ(ReadAt(f, size + 5, 3), "");
        EXPECT_EQ(_llseek(f, -1, SEEK_FROM_START), -1) << "a window has no bytes before its start";
    }
}

// From position 3 one seek would pass 2^31 - 1 and the other would land on -1. Both fail, and the
// next read still takes window byte 3, which is file byte 4 + 3, the digit 7.
TEST_F(FileWindows, SeekingPastTheLargestOffsetFailsAndKeepsThePosition) {
    const HFILE f = Open(Window(Write("digits", kDigits), 4, 10));
    ASSERT_NE(f, HFILE_ERROR);
    ASSERT_EQ(_llseek(f, 3, SEEK_FROM_START), 3);
    EXPECT_EQ(_llseek(f, 0x7FFFFFFF, SEEK_FROM_CURRENT), -1);
    EXPECT_EQ(_llseek(f, -4, SEEK_FROM_CURRENT), -1);
    char c = 0;
    EXPECT_EQ(_lread(f, &c, 1), 1u);
    EXPECT_EQ(c, '7');
}

// From byte 2 the file first holds two bytes, and six after the append. The end is found anew at
// each seek and read, so handles opened earlier see the growth, up to the bounded window's limit
// of 5.
TEST_F(FileWindows, AWindowToTheEndFollowsAGrowingFileAndABoundedOneStops) {
    const std::string path = Write("log", "one\n");
    const HFILE toEnd = Open(Window(path, 2, FILE_WINDOW_TO_END));
    const HFILE bounded = Open(Window(path, 2, 5));
    ASSERT_NE(toEnd, HFILE_ERROR);
    ASSERT_NE(bounded, HFILE_ERROR);
    EXPECT_EQ(_llseek(toEnd, 0, SEEK_FROM_END), 2);
    EXPECT_EQ(_llseek(bounded, 0, SEEK_FROM_END), 2);
    std::ofstream(path, std::ios::binary | std::ios::app) << "two\n";
    EXPECT_EQ(_llseek(toEnd, 0, SEEK_FROM_END), 6);
    EXPECT_EQ(_llseek(bounded, 0, SEEK_FROM_END), 5);
    // The seeks to the end moved both positions, so they go back to the start before reading.
    ASSERT_EQ(_llseek(toEnd, 0, SEEK_FROM_START), 0);
    ASSERT_EQ(_llseek(bounded, 0, SEEK_FROM_START), 0);
    EXPECT_EQ(ReadAll(toEnd), "e\ntwo\n");
    EXPECT_EQ(ReadAll(bounded), "e\ntwo");
}

TEST_F(FileWindows, OnlyRegisteredNamesAreHonoured) {
    const std::string path = Write("digits", kDigits);
    const std::string name = Window(path, 5, 3);
    // A name of the same form that was never handed out, and the name once
    // it is forgotten, are plain (missing) file names.
    std::string forged = name;
    // Changing the last character gives a name of the right form that differs from the registered
    // one.
    forged.back() = forged.back() == '0' ? '1' : '0';
    EXPECT_EQ(Open(forged), HFILE_ERROR);
    EXPECT_STREQ(LastOpenError(), "No such file or directory");
    // Opened while the name is still registered, to show below that forgetting the name does not
    // affect it.
    const HFILE before = Open(name);
    ASSERT_NE(before, HFILE_ERROR);
    EXPECT_TRUE(UnregisterFileWindow(name.c_str()));
    EXPECT_FALSE(UnregisterFileWindow(name.c_str()));
    EXPECT_EQ(Open(name), HFILE_ERROR);
    EXPECT_EQ(ReadAll(before), "567") << "a window already open stays";
    // A file of the window's name that exists opens as itself.
    const std::string plain = Write("kv16-window:1:plain", "plain");
    const HFILE f = Open(plain);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(ReadAll(f), "plain");
}

// Refused are a missing or empty path, a negative start and a negative length other than
// FILE_WINDOW_TO_END. Moving a window keeps to the rule for the start and also needs a registered
// name.
TEST_F(FileWindows, RegisteringRefusesWhatNamesNoRange) {
    const std::string path = Write("digits", kDigits);
    struct Case {
        const char* path;
        int64_t start, length;
    } cases[] = {{nullptr, 0, 1}, {"", 0, 1}, {path.c_str(), -1, 1}, {path.c_str(), 0, -2}};
    for (const Case& c : cases) EXPECT_EQ(RegisterFileWindow(c.path, c.start, c.length), nullptr);
    EXPECT_FALSE(MoveFileWindow("kv16-window:0:0", 0, 1));
    const std::string name = Window(path, 0, 1);
    EXPECT_FALSE(MoveFileWindow(name.c_str(), -3, 1));
    EXPECT_FALSE(UnregisterFileWindow(nullptr));
    const std::string other = Window(path, 0, 1);
    EXPECT_NE(name, other) << "every window gets a name of its own";
}

// The range is fixed when a handle is opened: the first keeps bytes 0 to 3, while the second
// begins at byte 10.
TEST_F(FileWindows, MovingANameChangesLaterOpensOnly) {
    const std::string name = Window(Write("digits", kDigits), 0, 4);
    const HFILE first = Open(name);
    ASSERT_NE(first, HFILE_ERROR);
    ASSERT_TRUE(MoveFileWindow(name.c_str(), 10, FILE_WINDOW_TO_END));
    const HFILE second = Open(name);
    ASSERT_NE(second, HFILE_ERROR);
    EXPECT_EQ(ReadAll(first), "0123");
    EXPECT_EQ(ReadAll(second), "abcdefghij");
}

TEST_F(FileWindows, OnlyRegularFilesHaveWindowsAndAWindowMustFitTheOffsets) {
    const std::string fifo = (dir_ / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Registering a path does not look at the file, so Window succeeds and the refusal comes at
    // the open. An ordinary blocking open of a fifo for reading would wait here for a writer that
    // never comes.
    EXPECT_EQ(Open(Window(fifo, 0, 10)), HFILE_ERROR);
    EXPECT_STREQ(LastOpenError(), "a window needs a regular file");
    EXPECT_EQ(Open(Window(dir_.string(), 0, 10)), HFILE_ERROR);
    EXPECT_STREQ(LastOpenError(), "Is a directory");
    EXPECT_EQ(Open(Window((dir_ / "missing").string(), 0, 10)), HFILE_ERROR);
    EXPECT_STREQ(LastOpenError(), "No such file or directory");

    // A sparse file of 3 GiB with a line at 2.5 GiB: too large as a file, but
    // a window of it near that line opens, and one of more than 2^31 - 1 does not.
    const std::string big = (dir_ / "sparse").string();
    // 5 * 2^29 is 2684354560, or 2.5 GiB. The cast comes before the shift because the value does
    // not fit an int.
    const off_t line = off_t(5) << 29;
    {
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // Writing far past the end leaves a hole that reads as zeros, and extending the file to 3
        // GiB adds another, so the file needs hardly any disk space.
        ASSERT_EQ(::pwrite(fd, "far\n", 4, line), 4);
        ASSERT_EQ(::ftruncate(fd, off_t(3) << 30), 0);
        ::close(fd);
    }
    EXPECT_EQ(Open(big), HFILE_ERROR);
    EXPECT_EQ(Open(Window(big, 0, FILE_WINDOW_TO_END)), HFILE_ERROR);
    EXPECT_STREQ(LastOpenError(), "file is larger than 2147483647 bytes");
    // 2^31 is one more than the largest offset a LONG can hold.
    EXPECT_EQ(Open(Window(big, 0, int64_t(1) << 31)), HFILE_ERROR);
    // The largest length allowed. The file ends long before it, and the window stops there.
    const HFILE near = Open(Window(big, line - 2, 0x7FFFFFFF));
    ASSERT_NE(near, HFILE_ERROR) << LastOpenError();
    // The window starts two bytes before the line, so its size is half a GiB plus 2, or 536870914.
    EXPECT_EQ(_llseek(near, 0, SEEK_FROM_END), LONG((off_t(3) << 30) - line + 2));
    // Two zeros from the hole come before the line. The length is passed because the string would
    // otherwise end at the first zero.
    EXPECT_EQ(ReadAt(near, 0, 6), std::string("\0\0far\n", 6));
    const HFILE tail = Open(Window(big, line, FILE_WINDOW_TO_END));
    ASSERT_NE(tail, HFILE_ERROR);
    char head[4] = {};
    EXPECT_EQ(_lread(tail, head, 4), 4u);
    EXPECT_EQ(std::string(head, 4), "far\n");
}

TEST_F(FileWindows, AFileTheProgramHoldsOpenCanBeWindowedAfterItsNameIsGone) {
    const std::string path = Write("spool", kDigits);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    // The path under /proc leads to the open file although its name is gone, but only while the
    // descriptor is open. The window is therefore opened before the close below, and afterwards it
    // reads through a descriptor of its own.
    const HFILE f = Open(Window("/proc/self/fd/" + std::to_string(fd), 16, FILE_WINDOW_TO_END));
    ::close(fd);
    ASSERT_NE(f, HFILE_ERROR) << LastOpenError();
    EXPECT_EQ(ReadAll(f), "ghij");
}

TEST_F(FileWindows, FaultsCountAndShortReadsKeepTheWindowPosition) {
    for (const On on : {On::Path, On::Descriptor}) {
    SCOPED_TRACE(on == On::Path ? "on the path" : "on a descriptor");
    const HFILE f = Open(Window(Write("digits", kDigits), 10, 6, on));
    ASSERT_NE(f, HFILE_ERROR);
    // The next read delivers 2 bytes instead of 4, and the position must advance by those 2.
    FaultShortRead(1, 2);
    char bytes[4] = {};
    EXPECT_EQ(_lread(f, bytes, 4), 2u);
    EXPECT_EQ(std::string(bytes, 2), "ab");
    EXPECT_EQ(_llseek(f, 0, SEEK_FROM_CURRENT), 2);
    FaultFailRead(1);
    // A positional read neither uses nor moves the position, even when it fails, so the reading
    // below goes on at c.
    EXPECT_EQ(ReadFileAt(f, 0, bytes, 4), -1);
    EXPECT_TRUE(FaultFired());
    EXPECT_EQ(ReadAll(f), "cdef");
    }
}

// What the name opens is the file the descriptor was open on, as it is now:
// its name gone or given to another file, cut short or grown.
TEST_F(FileWindows, AWindowOnADescriptorOpensTheFileItWasGivenWhateverBecomesOfItsName) {
    // The change is made after the name is registered and before it is opened. The expected bytes
    // start at offset 4 of the file as it is then: cut to 9 bytes it leaves 5, cut to 2 it leaves
    // none.
    struct Case {
        const char* what;
        void (*change)(const std::string& path);
        std::string bytes;  // the window's, from byte 4 on
    } cases[] = {
        {"deleted", [](const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); }, "456789abcdefghij"},
        {"replaced",
         [](const std::string& path) {
             std::ofstream(path + ".new", std::ios::binary) << "another file";
             ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
         },
         "456789abcdefghij"},
        {"truncated", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 9), 0); }, "45678"},
        {"truncated before the window", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 2), 0); }, ""},
        {"grown", [](const std::string& path) { std::ofstream(path, std::ios::binary | std::ios::app) << "kl"; },
         "456789abcdefghijkl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew each round, because the previous change removed, replaced or resized the
        // file.
        const std::string path = Write("log", kDigits);
        const std::string name = Window(path, 4, FILE_WINDOW_TO_END, On::Descriptor);
        c.change(path);
        const HFILE f = Open(name);
        ASSERT_NE(f, HFILE_ERROR) << LastOpenError();
        EXPECT_EQ(_llseek(f, 0, SEEK_FROM_END), LONG(c.bytes.size()));
        EXPECT_EQ(_llseek(f, 0, SEEK_FROM_START), 0);
        EXPECT_EQ(ReadAll(f), c.bytes);
        EXPECT_EQ(ReadAt(f, 1, 3), c.bytes.substr(std::min<size_t>(1, c.bytes.size()), 3));
    }
}

// The handles share one open file, not its position; the platform's own
// descriptor lives as long as the name.
TEST_F(FileWindows, HandlesOfAWindowOnADescriptorKeepPositionsOfTheirOwn) {
    // Listing the directory takes a descriptor too, but it is counted in both calls and cancels
    // out.
    const auto openDescriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
    };
    const auto before = openDescriptors();
    const char* name = nullptr;
    {
        const std::string path = Write("digits", kDigits);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // The name is registered directly, not through Window, since the test must drop it before
        // the final count.
        name = RegisterFileWindowOnDescriptor(fd, 2, 12);
        ::close(fd);
    }
    ASSERT_NE(name, nullptr);
    const HFILE first = _lopen(name, kMode), second = _lopen(name, kMode);
    ASSERT_NE(first, HFILE_ERROR);
    ASSERT_NE(second, HFILE_ERROR);
    char bytes[4] = {};
    EXPECT_EQ(_lread(first, bytes, 3), 3u);
    EXPECT_EQ(std::string(bytes, 3), "234");
    // The window is 23456789abcd. Moving the second handle to 6, the digit 8, must not disturb the
    // first, which goes on from 3 and reads 56.
    EXPECT_EQ(_llseek(second, 6, SEEK_FROM_START), 6);
    EXPECT_EQ(_lread(first, bytes, 2), 2u);
    EXPECT_EQ(std::string(bytes, 2), "56");
    EXPECT_EQ(ReadAll(second), "89abcd");
    EXPECT_EQ(_llseek(first, 0, SEEK_FROM_CURRENT), 5);
    EXPECT_EQ(_llseek(first, -6, SEEK_FROM_CURRENT), -1);
    EXPECT_EQ(_llseek(first, 0, SEEK_FROM_CURRENT), 5) << "a refused seek leaves the position";
    _lclose(first);
    _lclose(second);
    EXPECT_TRUE(UnregisterFileWindow(name));
    // With both handles closed and the name dropped, the platform's own descriptor must be gone as
    // well.
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(FileWindows, OnlyAnOpenRegularFileHasAWindowOnItsDescriptor) {
    const std::string fifo = (dir_ / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // O_NONBLOCK lets the fifo open for reading although nobody writes to it.
    const int fifoFd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int dirFd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fifoFd, 0);
    ASSERT_GE(dirFd, 0);
    const int fileFd = ::open(Write("digits", kDigits).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fileFd, 0);
    struct Case {
        int fd;
        int64_t start, length;
    } cases[] = {{-1, 0, 1}, {fifoFd, 0, 1}, {dirFd, 0, 1}, {fileFd, -1, 1}, {fileFd, 0, -2}};
    // A descriptor is examined at registration, so a fifo or a directory is refused here, while
    // with a path the refusal waits until the open.
    for (const Case& c : cases) EXPECT_EQ(RegisterFileWindowOnDescriptor(c.fd, c.start, c.length), nullptr) << c.fd;
    // A refused registration leaves the descriptor with the caller, who still has to close it.
    for (const int fd : {fifoFd, dirFd, fileFd}) ::close(fd);
}

}  // namespace
