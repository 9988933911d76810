// The viewer's watch over its file: what counts as grown, truncated,
// replaced or rewritten, and the load progress it shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "file_stamp.h"
#include "kv16/kernel.h"
#include "load_progress.h"
#include "test_temp_path.h"

namespace {

// An existing file's stamp. The table leaves the tail empty in most of its later stamps, since
// CompareStamps is given the present bytes as an argument of their own.
FileStamp Stamp(uint64_t device, uint64_t inode, int64_t size, int64_t mtime, std::string tail) {
    FileStamp s;
    s.exists = true;
    s.device = device;
    s.inode = inode;
    s.size = size;
    s.mtimeNs = mtime;
    s.tail = std::move(tail);
    return s;
}

TEST(CompareStamps, TellsEachKindOfChange) {
    const FileStamp loaded = Stamp(1, 10, 100, 5, "end of line\n");
    const FileStamp missing;
    struct Case {
        const char* what;
        FileStamp before, now;
        // The bytes now found just before the old end of the file. If they equal the tail kept at
        // load, a longer file was appended to; if not, it was rewritten.
        std::string nowBeforeOldEnd;
        // Identity goes before contents: another inode or device is Replaced even when the tail
        // matches. At an unchanged size a new time alone means Rewritten, though the bytes before
        // the end are the same.
        FileChange expected;
    } cases[] = {
        {"untouched", loaded, loaded, loaded.tail, FileChange::None},
        {"appended to", loaded, Stamp(1, 10, 150, 6, ""), loaded.tail, FileChange::Grown},
        {"rewritten longer", loaded, Stamp(1, 10, 150, 6, ""), "other bytes\n", FileChange::Rewritten},
        {"rewritten, same size", loaded, Stamp(1, 10, 100, 6, ""), "other bytes\n", FileChange::Rewritten},
        {"touched, same bytes", loaded, Stamp(1, 10, 100, 6, ""), loaded.tail, FileChange::Rewritten},
        {"truncated", loaded, Stamp(1, 10, 40, 6, ""), "", FileChange::Shrunk},
        {"truncated to nothing", loaded, Stamp(1, 10, 0, 6, ""), "", FileChange::Shrunk},
        {"another file, longer", loaded, Stamp(1, 11, 500, 6, ""), loaded.tail, FileChange::Replaced},
        {"another device", loaded, Stamp(2, 10, 100, 5, ""), loaded.tail, FileChange::Replaced},
        {"removed", loaded, missing, "", FileChange::Gone},
        {"created after a failed open", missing, Stamp(1, 12, 7, 1, ""), "", FileChange::Appeared},
        {"still missing", missing, missing, "", FileChange::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareStamps(c.before, c.now, c.nowBeforeOldEnd), c.expected) << c.what;
}

class WatchedFile : public ::testing::Test {
protected:
    // Both modes keep the file's inode: trunc empties it in place and app adds at its end.
    // Replacement therefore needs the rename used below.
    void Write(const std::string& bytes, std::ios::openmode mode = std::ios::trunc) {
        std::ofstream(path_, std::ios::binary | std::ios::out | mode) << bytes;
    }
    // The stamp the viewer keeps after a load of the whole file.
    FileStamp Loaded() {
        // StatFile comes first because its size tells ReadTail where the tail ends.
        FileStamp s = StatFile(path_);
        s.tail = ReadTail(path_, s.size);
        return s;
    }
    // The tail is read before the loaded size, not the present one; after an append the bytes
    // before the new end would not match.
    FileChange Now(const FileStamp& loaded) { return CompareStamps(loaded, StatFile(path_), ReadTail(path_, loaded.size)); }
    void TearDown() override { std::filesystem::remove(path_); }
    const std::string path_ = TestTempPath("watched.log");
};

// The same as the table above, on a real file as a log is written and rotated.
TEST_F(WatchedFile, AppendTruncateAndRotationAreToldApart) {
    Write(std::string(200, 'a') + "\n");
    FileStamp loaded = Loaded();
    EXPECT_EQ(loaded.size, 201);
    // The tail is at most 64 bytes: here 63 letters and the line break.
    EXPECT_EQ(loaded.tail, std::string(63, 'a') + "\n");
    EXPECT_EQ(Now(loaded), FileChange::None);
    Write("more\n", std::ios::app);
    // The file has 206 bytes now, and the 64 before offset 201 are still the old ones.
    EXPECT_EQ(Now(loaded), FileChange::Grown);
    // Truncated and refilled past the old length before the viewer looked.
    Write(std::string(300, 'b'));
    // 300 bytes are more than 201, as after an append; the letters before offset 201 tell the
    // difference.
    EXPECT_EQ(Now(loaded), FileChange::Rewritten);
    loaded = Loaded();
    Write("x");
    EXPECT_EQ(Now(loaded), FileChange::Shrunk);
    loaded = Loaded();
    const std::string rotated = TestTempPath("rotated.log");
    // The old file lives on under the new name and keeps its inode, so the file created next
    // cannot be given the same one and pass for it.
    std::filesystem::rename(path_, rotated);
    EXPECT_EQ(Now(loaded), FileChange::Gone);
    Write("a new log\n");
    EXPECT_EQ(Now(loaded), FileChange::Replaced);
    // TearDown removes path_ alone.
    std::filesystem::remove(rotated);
}

TEST_F(WatchedFile, TailIsTheBytesBeforeTheEndThatExist) {
    Write("0123456789");
    EXPECT_EQ(ReadTail(path_, 4), "0123");
    EXPECT_EQ(ReadTail(path_, 0), "");
    // An end past the file is no error: 12 is asked for and the ten bytes there are come back.
    EXPECT_EQ(ReadTail(path_, 12), "0123456789");  // what there is of the range
    EXPECT_EQ(ReadTail(path_ + ".absent", 4), "");
    EXPECT_FALSE(StatFile(path_ + ".absent").exists);
}

// An empty file shows 0% instead of dividing by zero, and the percentage stops at 99: 7 parts read
// of 3 would be 233%.
TEST(LoadProgressText, IsAPercentOfTheFileNeverAHundred) {
    struct Case {
        int64_t size, read;
        const char* expected;
    } cases[] = {
        {0, 0, "Loading a.log (0 bytes): 0%"},
        {1000, 250, "Loading a.log (1000 bytes): 25%"},
        {int64_t(3) << 20, int64_t(3) << 19, "Loading a.log (3.0 MB): 50%"},
        {int64_t(3) << 29, int64_t(3) << 29, "Loading a.log (1.5 GB): 99%"},
        {int64_t(3) << 29, int64_t(7) << 29, "Loading a.log (1.5 GB): 99%"},  // the reads that fill the view
    };
    for (const Case& c : cases) EXPECT_EQ(LoadProgress::Text("a.log", c.size, c.read), c.expected) << c.read;
}

// LoadProgress is never handed the file: it counts what is read through _lread while it lives, so
// the tests read with the kv16 calls and not with a stream.
class LoadProgressHooks : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(path_, std::ios::binary) << std::string(kSize, 'z');
        file_ = _lopen(path_.c_str(), OF_READ | OF_SHARE_DENY_NONE);
        ASSERT_NE(file_, HFILE_ERROR);
    }
    void TearDown() override {
        _lclose(file_);
        std::filesystem::remove(path_);
    }
    // Reads the first `bytes` in chunks of 100, from the start.
    void Read(HFILE f, int bytes = kSize) {
        char chunk[100];
        // Going back to the start lets a test read the file twice. The progress count does not go
        // back with it: 500 and then 1000 bytes add up to 1500.
        _llseek(f, 0, SEEK_FROM_START);
        for (int at = 0; at < bytes && _lread(f, chunk, sizeof chunk) == sizeof chunk;) at += int(sizeof chunk);
    }
    static constexpr int kSize = 1000;
    const std::string path_ = TestTempPath("progress.log");
    HFILE file_ = HFILE_ERROR;
};

TEST_F(LoadProgressHooks, ShowsOnTheWindowThreadOnlyAndNotForAQuickLoad) {
    std::vector<std::string> shown;
    const auto show = [&shown](const std::string& text) { shown.push_back(text); };
    {
        // Each LoadProgress has a block of its own, so the first is gone before the second starts
        // to count.
        LoadProgress quick("p.log", kSize, show);  // half a second has not passed
        Read(file_);
        EXPECT_EQ(quick.BytesRead(), kSize);
    }
    EXPECT_TRUE(shown.empty());
    {
        // With both times zero, no read on this thread is held back from showing.
        LoadProgress slow("p.log", kSize, show, {std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        std::thread worker([this] { Read(file_, kSize / 2); });
        // Joined before the checks, so the worker's bytes are all counted and shown is not touched
        // by two threads.
        worker.join();
        EXPECT_EQ(slow.BytesRead(), kSize / 2);
        EXPECT_TRUE(shown.empty()) << "a worker's read must not draw";
        Read(file_);
        EXPECT_EQ(slow.BytesRead(), kSize / 2 + kSize);
    }
    ASSERT_EQ(shown.size(), 10u);  // ten reads of 100 bytes on this thread
    // The worker's 500 bytes count although they drew nothing: the first read here makes 600 of
    // 1000. The last makes 1500, shown as 99%.
    EXPECT_EQ(shown.front(), "Loading p.log (1000 bytes): 60%");
    EXPECT_EQ(shown.back(), "Loading p.log (1000 bytes): 99%");
}

}  // namespace
