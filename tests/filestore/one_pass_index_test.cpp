// Indexing in one pass on worker threads, against a plain index of the same
// bytes: every vector level, one thread and many, line feeds on block edges;
// every sign of a file that did not read whole; and the control's large
// loads, in one pass and when the pass gives way.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "filestore/filestore.h"
#include "filestore/one_pass_index.h"
#include "simd/simd_level_testing.h"
#include "kv16/kernel.h"
#include "kv16/testing.h"
#include "loaded_control.h"
#include "opened_temp_file.h"
#include "simd_levels.h"

namespace {

constexpr size_t kBlock = size_t(kOnePassBlockBytes);

// Entries 2 .. N + 1 of the line table (the starts after each line feed)
// and the longest line that ends with one.
struct PlainIndex {
    std::vector<LONG> starts;
    LONG longest = 0;
};
PlainIndex IndexOf(const std::string& bytes) {
    PlainIndex index;
    LONG previous = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n') {
            index.starts.push_back(LONG(i + 1));
            index.longest = std::max(index.longest, LONG(i + 1) - previous);
            previous = LONG(i + 1);
        }
    return index;
}

// Line feeds every `spacing` bytes on average (1: all line feeds), and at
// random on either side of each block edge.
std::string RandomFile(std::mt19937& random, size_t size, size_t spacing) {
    std::string bytes(size, 'x');
    for (char& c : bytes) c = random() % spacing == 0 ? '\n' : char('a' + random() % 26);
    for (size_t edge = kBlock; edge < size; edge += kBlock) {
        if (random() % 2) bytes[edge - 1] = '\n';
        if (random() % 2) bytes[edge] = '\n';
    }
    return bytes;
}

using OnePass = LevelAndCountTest;

TEST_P(OnePass, GivesThePlainIndex) {
    const unsigned threads = std::get<1>(GetParam());
    std::mt19937 random(threads * 31 + unsigned(std::get<0>(GetParam())));
    for (size_t size : {size_t(1), size_t(17), kBlock, kBlock * 2 + 3, size_t(300001), kBlock * 24})
        for (size_t spacing : {size_t(1), size_t(3), size_t(90), size_t(200000)}) {
            SCOPED_TRACE(testing::Message() << "size " << size << " spacing " << spacing);
            const std::string bytes = RandomFile(random, size, spacing);
            const PlainIndex want = IndexOf(bytes);
            OpenedTempFile file("one_pass", bytes);
            ASSERT_NE(file.Handle(), HFILE_ERROR);
            // Room for exactly the table, and a marker behind it; and room
            // to spare, which must stay as it was behind the last start.
            for (size_t spare : {size_t(0), size_t(200)}) {
                std::vector<LONG> room(want.starts.size() + 4 + spare, 0);
                room.back() = -7;
                const size_t entries = room.size() - 1;
                OnePassIndex index;
                ASSERT_EQ(IndexInOnePass(file.Handle(), {0, LONG(size), 0}, threads, room.data(), entries, &index),
                          OnePassEnd::Whole);
                EXPECT_EQ(index.lineFeeds, LONG(want.starts.size()));
                EXPECT_EQ(index.longest, want.longest);
                EXPECT_EQ(std::vector<LONG>(room.begin() + 2, room.begin() + 2 + ptrdiff_t(want.starts.size())),
                          want.starts);
                EXPECT_EQ(room[0], 0);
                EXPECT_EQ(room[1], 0);
                EXPECT_EQ(std::count(room.begin() + 2 + ptrdiff_t(want.starts.size()), room.end() - 1, 0),
                          ptrdiff_t(spare + 1))
                    << "the closing entry is the caller's, and nothing is left behind it";
                EXPECT_EQ(room.back(), -7);
            }

            std::vector<LONG> room(want.starts.size() + 4, 0);
            room.back() = -7;
            const size_t entries = room.size() - 1;
            // The same bytes as a file read up to a cut, then as what it gained.
            const LONG cut = LONG(random() % size);
            if (cut == 0) continue;
            std::fill(room.begin(), room.end() - 1, 0);
            OnePassIndex first, gained;
            ASSERT_EQ(IndexInOnePass(file.Handle(), {0, cut, 0}, threads, room.data(), entries, &first),
                      OnePassEnd::MoreFollows);
            ASSERT_EQ(IndexInOnePass(file.Handle(), {cut, LONG(size), first.lineFeeds}, threads, room.data(), entries,
                                     &gained),
                      OnePassEnd::Whole);
            EXPECT_EQ(gained.lineFeeds, LONG(want.starts.size()));
            EXPECT_EQ(std::max(first.longest, gained.longest), want.longest) << "cut at " << cut;
            EXPECT_EQ(std::vector<LONG>(room.begin() + 2, room.end() - 2), want.starts) << "cut at " << cut;
        }
}

INSTANTIATE_LEVELS_AND_COUNTS(OnePass, 1u, 2u, 3u, 16u);

// The worker whose read is reported first holds its block back (in the
// hook that runs on the reading thread) until the others have read as many
// blocks as they can hold pending, or the rest of the file: the blocks after
// the held one cannot be placed meanwhile, so they wait in their workers'
// room, which fills; the index is still the plain one.
struct HeldBack {
    std::atomic<bool> claimed{false};
    std::atomic<int> othersRead{0};
    int enough = 0;
};

using OnePassHeldBack = LevelAndCountTest;

TEST_P(OnePassHeldBack, LeavesTheBlocksAfterItPendingAndGivesThePlainIndex) {
    const unsigned threads = std::get<1>(GetParam());
    std::mt19937 random(threads * 7 + unsigned(std::get<0>(GetParam())));
    const size_t blocks = kOnePassPendingBlocks * threads + 5;
    for (size_t spacing : {size_t(1), size_t(90)}) {
        SCOPED_TRACE(testing::Message() << "spacing " << spacing);
        const std::string bytes = RandomFile(random, kBlock * blocks - 11, spacing);
        const PlainIndex want = IndexOf(bytes);
        OpenedTempFile file("held_back", bytes);
        ASSERT_NE(file.Handle(), HFILE_ERROR);
        HeldBack held;
        held.enough = std::min(kOnePassPendingBlocks * int(threads - 1), int(blocks) - 1);
        SetReadProgressHooks(
            [](HFILE, LONG, void* p) {
                auto* h = static_cast<HeldBack*>(p);
                if (!h->claimed.exchange(true)) {
                    for (int read; (read = h->othersRead.load()) < h->enough;) h->othersRead.wait(read);
                    return;
                }
                ++h->othersRead;
                h->othersRead.notify_all();
            },
            nullptr, &held);
        std::vector<LONG> room(want.starts.size() + 3, 0);
        OnePassIndex index;
        const OnePassEnd end = IndexInOnePass(file.Handle(), {0, LONG(bytes.size()), 0}, threads, room.data(), room.size(), &index);
        SetReadProgressHooks(nullptr, nullptr, nullptr);
        ASSERT_EQ(end, OnePassEnd::Whole);
        EXPECT_EQ(index.lineFeeds, LONG(want.starts.size()));
        EXPECT_EQ(index.longest, want.longest);
        EXPECT_EQ(std::vector<LONG>(room.begin() + 2, room.end() - 1), want.starts);
    }
}

INSTANTIATE_LEVELS_AND_COUNTS(OnePassHeldBack, 2u, 4u);

// Each case makes the file read other than as `size` bytes, or leaves too
// little room: the pass gives way to the sequential passes, or, for bytes
// past the end, says that more follows.
struct Disturbance {
    const char* name;
    void (*apply)(const std::string& path);
    OnePassEnd end = OnePassEnd::GaveWay;
    size_t roomShortBy = 0;
};

void Grow(const std::string& path) { std::ofstream(path, std::ios::binary | std::ios::app) << "more"; }
void Shrink(const std::string& path) { ASSERT_EQ(truncate(path.c_str(), off_t(kBlock) + 100000), 0); }
void FailARead(const std::string&) { FaultFailRead(2); }
void FailTheLookPastTheEnd(const std::string&) { FaultFailRead(6); }  // 5 blocks, then the look
void ShortenARead(const std::string&) { FaultShortRead(3, 1); }
void GrowDuringThePass(const std::string& path) {
    static std::string grown;
    grown = path;
    SetReadHook([](HFILE, unsigned n, void*) { if (n == 2) Grow(grown); }, nullptr);
}
void Nothing(const std::string&) {}

class OnePassDisturbance : public ::testing::TestWithParam<std::tuple<Disturbance, unsigned>> {
protected:
    void TearDown() override {
        FaultReset();
        SetReadHook(nullptr, nullptr);
    }
};

TEST_P(OnePassDisturbance, MakesThePassGiveWayOrSayMoreFollows) {
    const Disturbance& d = std::get<0>(GetParam());
    std::string bytes(kBlock * 4 + 37856, 'y');  // five blocks
    for (size_t i = 50; i < bytes.size(); i += 1000) bytes[i] = '\n';
    OpenedTempFile file(std::string("disturbed_") + d.name, bytes);
    std::vector<LONG> room(size_t(std::count(bytes.begin(), bytes.end(), '\n')) + 3 - d.roomShortBy, 0);
    d.apply(file.Path());
    OnePassIndex index;
    EXPECT_EQ(IndexInOnePass(file.Handle(), {0, LONG(bytes.size()), 0}, std::get<1>(GetParam()), room.data(),
                             room.size(), &index),
              d.end);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, OnePassDisturbance,
    ::testing::Combine(::testing::Values(Disturbance{"grown", Grow, OnePassEnd::MoreFollows},
                                         Disturbance{"shrunk", Shrink}, Disturbance{"failedRead", FailARead},
                                         Disturbance{"failedLookPastTheEnd", FailTheLookPastTheEnd},
                                         Disturbance{"shortRead", ShortenARead},
                                         Disturbance{"grownDuringThePass", GrowDuringThePass, OnePassEnd::MoreFollows},
                                         Disturbance{"roomShortByOne", Nothing, OnePassEnd::GaveWay, 1}),
                       ::testing::Values(1u, 4u)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param)); });

}  // namespace

namespace {

// A file large enough to be read once gives through the control what the
// plain rule gives, and so does the sequential fallback when the pass
// gives way; a table that cannot be had fails the load as it always did.
using filestoretest::LoadedControl;

std::string LargeFile() {
    std::mt19937 random(11);
    std::string bytes;
    while (bytes.size() < (size_t(9) << 20)) {
        bytes.append(random() % 200, char('a' + random() % 26));
        bytes += random() % 7 == 0 ? "\r\n" : "\n";
    }
    return bytes + "unterminated";
}

TEST_F(LoadedControl, ALargeFileLoadsAsThePlainIndexSays) {
    const std::string bytes = LargeFile();
    const PlainIndex want = IndexOf(bytes);
    std::vector<LONG> table = {0, 0};
    table.insert(table.end(), want.starts.begin(), want.starts.end());
    table.push_back(LONG(bytes.size()));
    // The second read fails inside the pass; the sequential passes then read alike.
    for (bool giveWay : {false, true}) {
        SCOPED_TRACE(giveWay ? "after the pass gave way" : "in one pass");
        if (giveWay) FaultFailRead(2);
        ASSERT_EQ(Load(bytes, "large"), 0);
        EXPECT_EQ(Table(), table) << "exactly N + 3 entries";
        EXPECT_EQ(Record().TotalLines, LONG(want.starts.size()) + 1);
        EXPECT_EQ(Record().TotalBytes, LONG(bytes.size()));
        EXPECT_EQ(Range(SB_HORZ), std::make_pair(0, int(want.longest)));
    }
}

// A reload takes the pages of the table it frees for the next one: the
// new table is the new file's alone, with nothing of the old one in it.
TEST_F(LoadedControl, ALargeFileAfterAnotherHasItsOwnTableOnly) {
    std::string dense;
    for (size_t k = 0; dense.size() < (size_t(9) << 20); ++k) dense += k % 3 ? "a\n" : "\n";
    ASSERT_EQ(Load(dense, "dense"), 0);
    ASSERT_GT(GlobalSize(Record().LineTableHandle), DWORD(4) << 20) << "a table large enough to lend its pages";
    const std::string bytes = LargeFile();
    const PlainIndex want = IndexOf(bytes);
    std::vector<LONG> table = {0, 0};
    table.insert(table.end(), want.starts.begin(), want.starts.end());
    table.push_back(LONG(bytes.size()));
    ASSERT_EQ(Load(bytes, "large"), 0);
    EXPECT_EQ(Table(), table);
    EXPECT_EQ(Record().TotalLines, LONG(want.starts.size()) + 1);
}

TEST_F(LoadedControl, ALargeFileThatCannotBeReadEndsTheLoadWithError57) {
    const std::string bytes = LargeFile();
    FaultFailRead(2, true);
    EXPECT_EQ(Load(bytes, "large_unreadable"), ERR_DEVICE_IO);
    EXPECT_EQ(host.events, (std::vector<std::string>{"event 9", "event 8"}));
    EXPECT_EQ(Record().LineTableHandle, 0);
    EXPECT_EQ(Record().FileHandle, -1);
    EXPECT_EQ(OpenFileCount(), openFilesBefore);
}

// The front end's progress: the file is read once, and the hook that may
// repaint runs on the control's thread while the workers read.
struct Progress {
    std::atomic<int64_t> bytes{0};
    std::atomic<int> between{0};
    std::thread::id thread;
    bool elsewhere = false;
};

TEST_F(LoadedControl, ALargeFileIsReadOnceWithTheReadHooksOnTheControlsThread) {
    const std::string bytes = LargeFile();
    Progress progress;
    progress.thread = std::this_thread::get_id();
    SetReadProgressHooks(
        [](HFILE, LONG n, void* p) { static_cast<Progress*>(p)->bytes += n; },
        [](void* p) {
            auto* progress = static_cast<Progress*>(p);
            ++progress->between;
            progress->elsewhere |= std::this_thread::get_id() != progress->thread;
        },
        &progress);
    const LONG result = Load(bytes, "large_progress");
    SetReadProgressHooks(nullptr, nullptr, nullptr);
    ASSERT_EQ(result, 0);
    // The file once, then the read buffer filled from the top line.
    EXPECT_EQ(progress.bytes.load(), int64_t(bytes.size()) + int64_t(kReadBufferBytes));
    EXPECT_GT(progress.between.load(), 0);
    EXPECT_FALSE(progress.elsewhere);
}

// A log written to while it loads has what it gained read in turn, rather
// than all of it twice more by the sequential passes.
TEST_F(LoadedControl, ALargeFileThatGrewWhileReadHasWhatItGainedReadInTurn) {
    std::string bytes = LargeFile();
    paths.push_back(WriteTestTempFile("large_growing", bytes));
    static const std::string* grownPath;
    grownPath = &paths.back();
    SetReadHook([](HFILE, unsigned n, void*) { if (n == 2) std::ofstream(*grownPath, std::ios::binary | std::ios::app) << "gained\n"; },
                nullptr);
    std::atomic<int64_t> read{0};
    SetReadProgressHooks([](HFILE, LONG n, void* p) { *static_cast<std::atomic<int64_t>*>(p) += n; }, nullptr, &read);
    const LONG result = host.SetStringProperty(control, PROP_FileName, paths.back());
    SetReadProgressHooks(nullptr, nullptr, nullptr);
    ASSERT_EQ(result, 0);
    const int64_t size = int64_t(bytes.size());
    bytes += "gained\n";
    const PlainIndex want = IndexOf(bytes);
    EXPECT_EQ(Record().TotalBytes, LONG(bytes.size()));
    EXPECT_EQ(Record().TotalLines, LONG(want.starts.size())) << "up to the gained line";
    const std::vector<LONG> table = Table();
    EXPECT_EQ(std::vector<LONG>(table.begin() + 2, table.end() - 1), want.starts);
    // The pass and its look past the end (which finds a byte), the bytes
    // gained, then the read buffer.
    EXPECT_EQ(read.load(), size + 1 + int64_t(bytes.size()) - size + int64_t(kReadBufferBytes));
}

TEST_F(LoadedControl, ALargeFileWithoutRoomForItsTableIsOutOfMemory) {
    const std::string bytes = LargeFile();
    const size_t live = GlobalLiveBlocks();
    // The first allocation once the file is being read is the table's.
    SetReadHook([](HFILE, unsigned n, void*) { if (n == 1) FaultFailAllocation(1); }, nullptr);
    EXPECT_EQ(Load(bytes, "large_oom"), ERR_OUT_OF_MEMORY);
    EXPECT_EQ(host.events, (std::vector<std::string>{"event 9", "event 8"}));
    EXPECT_EQ(Record().LineTableHandle, 0);
    EXPECT_EQ(Record().FileHandle, -1);
    EXPECT_EQ(Record().TotalLines, 0);
    EXPECT_EQ(GlobalLiveBlocks(), live + 1) << "the file name's string, and no table";
    EXPECT_EQ(OpenFileCount(), openFilesBefore);
}

}  // namespace
