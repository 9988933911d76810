// Watching a file with inotify and with the polling that stands in where
// inotify cannot serve: each change arrives (the tests wait on the watch's
// descriptor, never on time) and is told apart.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "sources/file_watch.h"
#include "test_temp_path.h"
#include "wake_counter.h"

namespace {

using namespace kvfd::sources;

// Waits on the watch until a look at the file shows a change.
unsigned NextChange(FileWatch& watch) {
    for (;;) {
        pollfd ready{watch.Fd(), POLLIN, 0};
        if (::poll(&ready, 1, -1) < 0) return kUnchanged;
        if (const unsigned change = watch.Check()) return change;
    }
}

void Append(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

class FileWatching : public ::testing::TestWithParam<FileWatch::Mode> {
protected:
    void TearDown() override {
        std::remove(path.c_str());
        std::remove(rotated.c_str());
    }
    std::string path = WriteTestTempFile("log", "first\n");
    std::string rotated = path + ".1";
};

TEST_P(FileWatching, TellsGrowthTruncationRotationRemovalAndReturn) {
    FileWatch watch(path, GetParam(), 5);
    EXPECT_EQ(watch.UsesInotify(), GetParam() == FileWatch::Mode::Inotify);
    EXPECT_EQ(watch.Check(), kUnchanged);

    Append(path, "second\n");
    EXPECT_EQ(NextChange(watch), kGrew);
    EXPECT_EQ(watch.State().size, 13u);

    ASSERT_EQ(::truncate(path.c_str(), 3), 0);
    EXPECT_EQ(NextChange(watch), kShrank);

    ASSERT_EQ(std::rename(path.c_str(), rotated.c_str()), 0);  // a log rotated
    EXPECT_EQ(NextChange(watch), kRemoved);
    WriteTestTempFile("log", "new log\n");
    EXPECT_EQ(NextChange(watch), kReplaced);
    Append(path, "grows on\n");
    EXPECT_EQ(NextChange(watch), kGrew) << "the new file is watched";

    ASSERT_EQ(std::remove(path.c_str()), 0);
    EXPECT_EQ(NextChange(watch), kRemoved);
    EXPECT_FALSE(watch.State().exists);
}

TEST_P(FileWatching, ARotationInOneStepIsAReplacement) {
    FileWatch watch(path, GetParam(), 5);
    const std::string next = path + ".new";
    std::ofstream(next, std::ios::binary) << "replacement\n";
    ASSERT_EQ(std::rename(next.c_str(), path.c_str()), 0);
    EXPECT_EQ(NextChange(watch), kReplaced);
}

INSTANTIATE_TEST_SUITE_P(Modes, FileWatching, ::testing::Values(FileWatch::Mode::Inotify, FileWatch::Mode::Polling),
                         [](const auto& info) {
                             return std::string(info.param == FileWatch::Mode::Inotify ? "Inotify" : "Polling");
                         });

// Waits until the watch's descriptor is readable (news not yet looked at).
void AwaitReadable(const FileWatch& watch) {
    pollfd ready{watch.Fd(), POLLIN, 0};
    while (::poll(&ready, 1, -1) <= 0) {
    }
}

class WokenWatch : public ::testing::Test {
protected:
    void TearDown() override { std::remove(path.c_str()); }
    std::string path = WriteTestTempFile("woken.log", "first\n");
};

// News that comes before the watch is looked at rides on the wake-up
// already given; after the look, the next news wakes again, once.
TEST_F(WokenWatch, AWakeUpComesOncePerBurstOfNewsUntilTheWatchIsLookedAt) {
    FileWatch watch(path, FileWatch::Mode::Inotify);
    ASSERT_TRUE(watch.UsesInotify());
    WakeCounter wakes;
    watch.WakeOnNews(wakes.Callback(), 0);
    Append(path, "second\n");
    Append(path, "third\n");
    EXPECT_EQ(wakes.WaitFor(1), 1u);
    Append(path, "fourth\n");  // after the wake-up, before the look
    AwaitReadable(watch);
    EXPECT_EQ(watch.Check(), kGrew);
    EXPECT_EQ(watch.State().size, 26u);
    Append(path, "fifth\n");
    EXPECT_EQ(wakes.WaitFor(2), 2u) << "news looked at already woke the watcher again";
    EXPECT_EQ(watch.Check(), kGrew);
    EXPECT_EQ(watch.State().size, 32u);
}

// News within the spacing of the last wake-up waits for the spacing's end.
TEST_F(WokenWatch, WakeUpsAreSpacedByTheGivenTime) {
    FileWatch watch(path, FileWatch::Mode::Inotify);
    WakeCounter wakes;
    constexpr auto kSpacing = std::chrono::milliseconds(40);
    watch.WakeOnNews(wakes.Callback(), unsigned(kSpacing.count()));
    Append(path, "second\n");
    wakes.WaitFor(1);
    EXPECT_EQ(watch.Check(), kGrew);
    Append(path, "third\n");
    EXPECT_EQ(wakes.WaitFor(2), 2u);
    EXPECT_GE(wakes.When(1) - wakes.When(0), kSpacing);
    EXPECT_EQ(watch.Check(), kGrew);
}

// Where inotify cannot serve, the polling timer's ticks wake the watcher
// and the look finds what changed.
TEST_F(WokenWatch, ThePollingFallbackWakesOnItsTicks) {
    FileWatch watch(path, FileWatch::Mode::Polling, 5);
    ASSERT_FALSE(watch.UsesInotify());
    WakeCounter wakes;
    watch.WakeOnNews(wakes.Callback(), 0);
    Append(path, "second\n");
    unsigned change = kUnchanged;
    for (size_t wake = 1; change == kUnchanged; ++wake) {
        wakes.WaitFor(wake);
        change = watch.Check();
    }
    EXPECT_EQ(change, kGrew);
    EXPECT_EQ(watch.State().size, 13u);
}

TEST(FileWatchMode, TheEnvironmentForcesPolling) {
    const std::string path = WriteTestTempFile("watched", "x");
    ::setenv("KVFD_WATCH", "poll", 1);
    EXPECT_FALSE(FileWatch(path).UsesInotify());
    ::unsetenv("KVFD_WATCH");
    EXPECT_TRUE(FileWatch(path).UsesInotify());
    std::remove(path.c_str());
}

TEST(FileWatchMode, ChangesAreToldApartByIdentitySizeAndTime) {
    const FileState file{true, 1, 7, 100, 5};
    struct Case {
        FileState before, now;
        unsigned change;
    } cases[] = {
        {file, file, kUnchanged},
        {file, {true, 1, 7, 101, 6}, kGrew},
        {file, {true, 1, 7, 99, 6}, kShrank},
        {file, {true, 1, 7, 100, 6}, kModified},
        {file, {true, 1, 8, 100, 5}, kReplaced},
        {file, {true, 2, 7, 100, 5}, kReplaced},
        {file, {}, kRemoved},
        {{}, {}, kUnchanged},
        {{}, file, kReplaced},
    };
    for (const Case& c : cases) EXPECT_EQ(CompareStates(c.before, c.now), c.change);
}

}  // namespace
