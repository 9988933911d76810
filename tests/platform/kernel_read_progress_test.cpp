// The read-progress hooks a front end installs to show how far a load is.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "kv16/kernel.h"
#include "kv16/testing.h"
#include "test_temp_path.h"

namespace {

namespace fs = std::filesystem;

struct Tally {
    std::atomic<long> bytes{0};
    std::atomic<int> counted{0};
    std::atomic<int> between{0};
    std::atomic<HFILE> lastFile{0};

    static void Counted(HFILE f, LONG n, void* user) {
        auto* t = static_cast<Tally*>(user);
        t->bytes += n;
        ++t->counted;
        t->lastFile = f;
    }
    static void Between(void* user) { ++static_cast<Tally*>(user)->between; }
};

class ReadProgress : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = WriteTestTempFile("progress", std::string(kSize, 'x'));
        file_ = _lopen(path_.c_str(), OF_READ | OF_SHARE_DENY_NONE);
        ASSERT_NE(file_, HFILE_ERROR);
        SetReadProgressHooks(&Tally::Counted, &Tally::Between, &tally_);
    }
    void TearDown() override {
        SetReadProgressHooks(nullptr, nullptr, nullptr);
        FaultReset();
        _lclose(file_);
        fs::remove(path_);
    }

    static constexpr long kSize = 1000;
    std::string path_;
    HFILE file_ = HFILE_ERROR;
    Tally tally_;
    char buffer_[kSize + 10];
};

// Only bytes that reached the caller count: not the end of the file, not a
// failed read, and not what a short read held back.
TEST_F(ReadProgress, CountsTheBytesEachReadReturned) {
    EXPECT_EQ(_lread(file_, buffer_, 300), 300u);
    EXPECT_EQ(_hread(file_, buffer_, 600), 600);
    FaultShortRead(1, 40);
    EXPECT_EQ(_hread(file_, buffer_, 50), 10);  // 100 bytes were left, 40 held back
    FaultFailRead(1);
    EXPECT_EQ(_hread(file_, buffer_, 50), -1);
    EXPECT_EQ(_hread(file_, buffer_, 100), 90);
    EXPECT_EQ(_lread(file_, buffer_, 50), 0u);  // at the end
    EXPECT_EQ(tally_.bytes.load(), 1000);
    EXPECT_EQ(tally_.counted.load(), 4);
    EXPECT_EQ(tally_.between.load(), 4);
    EXPECT_EQ(tally_.lastFile.load(), file_);
}

// Worker threads only add to the count; the window thread's callback runs on
// the window thread alone, after its own reads and when it pauses to wait.
TEST_F(ReadProgress, OtherThreadsCountButOnlyTheInstallingThreadIsCalledBetween) {
    std::thread worker([this] {
        char local[kSize];
        EXPECT_EQ(_hread(file_, local, kSize), kSize);
        ReadProgressPause();
    });
    worker.join();
    EXPECT_EQ(tally_.bytes.load(), kSize);
    EXPECT_EQ(tally_.between.load(), 0);
    ReadProgressPause();
    EXPECT_EQ(tally_.between.load(), 1);
}

TEST_F(ReadProgress, RemovedHooksAreNotCalled) {
    SetReadProgressHooks(nullptr, nullptr, nullptr);
    EXPECT_EQ(_hread(file_, buffer_, 100), 100);
    ReadProgressPause();
    // A counting hook alone is fine too.
    SetReadProgressHooks(&Tally::Counted, nullptr, &tally_);
    EXPECT_EQ(_lread(file_, buffer_, 50), 50u);
    ReadProgressPause();
    EXPECT_EQ(tally_.bytes.load(), 50);
    EXPECT_EQ(tally_.between.load(), 0);
}

}  // namespace
