// The control opens a file window's name like any file and shows the
// window's bytes alone, wherever they lie in the real file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "host_fixture.h"
#include "kv16/file_window.h"
#include "test_temp_path.h"

namespace {

// Registered window names and temp paths are collected as they are made, so TearDown can undo them
// even when an ASSERT ends the test early.
class FileWindowControl : public HostTest {
protected:
    void SetUp() override { StartHost(); }
    void TearDown() override {
        // The names and files go while the host still runs; the base class stops it last.
        for (const std::string& name : names_) UnregisterFileWindow(name.c_str());
        for (const std::string& path : paths_) std::remove(path.c_str());
        HostTest::TearDown();
    }
    std::string Window(const std::string& path, int64_t start, int64_t length) {
        names_.push_back(RegisterFileWindow(path.c_str(), start, length));
        return names_.back();
    }
    std::vector<std::string> names_, paths_;
};

TEST_F(FileWindowControl, ShowsTheLinesOfTheWindowOnly) {
    paths_.push_back(WriteTestTempFile("lines", "one\ntwo\nthree\nfour\nfive\n"));
    kvhost::Control* fd = NewControl();
    // Offset 8 skips "one\n" and "two\n", 4 bytes each; "three\n" is 6 bytes and "four\n" 5, which
    // gives the length 11.
    ASSERT_TRUE(fd->Set("FileName", Window(paths_[0], 8, 11)).Ok());  // "three\nfour\n"
    EXPECT_EQ(Number(fd, "TotalLines"), 2);
    EXPECT_EQ(Number(fd, "TotalBytes"), 11);
    // 14 is 8 + 6, the start of "four". From there to the end are two lines of 5 bytes, so 10
    // bytes.
    ASSERT_TRUE(fd->Set("FileName", Window(paths_[0], 14, FILE_WINDOW_TO_END)).Ok());
    EXPECT_EQ(Number(fd, "TotalLines"), 2);
    EXPECT_EQ(Number(fd, "TotalBytes"), 10);
}

TEST_F(FileWindowControl, ShowsAWindowPastTheLargestOffsetOfAFileTooLargeToOpen) {
    paths_.push_back(TestTempPath("sparse"));
    // The cast comes before the shift because 5 << 30 does not fit a 32-bit int.
    const off_t at = off_t(5) << 30;  // 5 GiB into a sparse file
    const int fd = ::open(paths_[0].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Writing only at the far offset leaves a hole before it, so the file is over 5 GiB long but
    // holds just these 9 bytes of text.
    ASSERT_EQ(::pwrite(fd, "far\naway\n", 9, at), 9);
    ::close(fd);
    kvhost::Control* control = NewControl();
    EXPECT_FALSE(control->Set("FileName", paths_[0]).Ok()) << "the file itself is too large";
    ASSERT_TRUE(control->Set("FileName", Window(paths_[0], at, FILE_WINDOW_TO_END)).Ok());
    EXPECT_EQ(Number(control, "TotalLines"), 2);
    EXPECT_EQ(Number(control, "TotalBytes"), 9);
    ASSERT_TRUE(control->Set("TopLineNumber", 2).Ok());
    EXPECT_EQ(Number(control, "TopLineNumber"), 2);
}

}  // namespace
