// The sparse line index of whole files of gigabytes and a terabyte (sparse,
// so they cost the disk only their lines): counts, go-to-line and
// offset-to-line against the lines written, appends, and cancelling.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "sources/background_turn.h"
#include "sources/line_index.h"
#include "sparse_file.h"

namespace {

using namespace kvfd::sources;

constexpr uint64_t kGiB = uint64_t(1) << 30;

// Lines at a few places of a big hole, some across the 64 MB steps in
// which the workers share the file, one of them longer than 1 MB.
void WriteLinesInto(SparseFile& file, uint64_t size) {
    uint64_t line = 0;
    for (uint64_t at = 0; at + (uint64_t(4) << 20) < size; at += size / 7 + 12345) {
        const std::string lines = NumberedLines(line, 20000, 50);
        file.Write(at, lines);
        line += 20000;
    }
    file.Write((uint64_t(64) << 20) - 100, NumberedLines(0, 10, 30));
    file.Write(kGiB + 7, std::string(uint64_t(3) << 20, 'L') + "\n");
}

// `runBegin`: where the last run started (a resumed one reads from there on).
void ExpectAgreesWithTheLinesWritten(const LineIndex& index, const SparseFile& file, uint64_t runBegin = 0) {
    const IndexProgress done = index.Progress();
    EXPECT_FALSE(done.running);
    EXPECT_EQ(done.error, "");
    EXPECT_EQ(done.countedBytes, file.Size());
    EXPECT_EQ(done.countedLines, file.Lines());
    EXPECT_EQ(done.readBytes, file.Size() - runBegin) << "holes count as read";
    for (uint64_t line : {uint64_t(0), uint64_t(1), uint64_t(4095), uint64_t(4096), uint64_t(20000), uint64_t(77777),
                          file.Feeds() / 2, file.Feeds() - 1, file.Feeds()}) {
        EXPECT_EQ(index.LineStart(line), file.LineStart(line)) << "line " << line;
        EXPECT_EQ(index.LineOf(file.LineStart(line)), line) << "line " << line;
    }
    EXPECT_EQ(index.LineStart(file.Feeds() + 1), std::nullopt);
    for (uint64_t offset : {uint64_t(0), kGiB + 7 + (uint64_t(2) << 20), file.Size() / 3, file.Size() - 1, file.Size()})
        EXPECT_EQ(index.LineOf(offset), file.LineOf(offset)) << "offset " << offset;
    EXPECT_EQ(index.LineOf(file.Size() + 1), std::nullopt);
    const std::vector<LineEntry> entries = index.Entries();
    for (size_t i = 1; i < entries.size(); ++i) {
        EXPECT_EQ(file.LineStart(entries[i].line), entries[i].offset);
        EXPECT_LE(entries[i].line - entries[i - 1].line, kLinesPerEntry);
    }
}

TEST(LineIndexOfLargeFiles, AFileOfSeveralGigabytesOnEveryThreadCount) {
    const uint64_t size = 6 * kGiB + 333;
    SparseFile file("six_gib", size);
    WriteLinesInto(file, size);
    for (unsigned threads : {1u, 3u, 16u}) {
        SCOPED_TRACE(threads);
        LineIndex index(file.Fd(), threads);
        ASSERT_EQ(index.Extend(), LineIndex::Update::Started);
        index.Wait();
        ExpectAgreesWithTheLinesWritten(index, file);
    }
}

TEST(LineIndexOfLargeFiles, ATerabyteSparseFileSkipsItsHoles) {
    const uint64_t size = uint64_t(1) << 40;
    SparseFile file("one_tib", size);
    WriteLinesInto(file, size);
    file.Write(size - 10, "\nlast line");  // no line feed at the end
    LineIndex index(file.Fd());
    ASSERT_EQ(index.Extend(), LineIndex::Update::Started);
    index.Wait();
    ExpectAgreesWithTheLinesWritten(index, file);
    EXPECT_EQ(index.LineStart(file.Feeds()), size - 9) << "the last line, without a line feed";
}

// While a load is in the foreground a run's workers wait before they read;
// they go when it ends, at once when someone waits for the run, and a
// cancel ends their wait.
TEST(LineIndexBehindALoad, StartsWhenTheLoadEndsOrWhenWaitedForOrCancelled) {
    const uint64_t size = 3 * kGiB;
    SparseFile file("behind", size);
    WriteLinesInto(file, size);
    enum class Then { LoadEnds, Waited, Cancelled };
    for (const Then then : {Then::LoadEnds, Then::Waited, Then::Cancelled}) {
        auto load = std::make_unique<ForegroundLoad>();
        auto index = std::make_unique<LineIndex>(file.Fd(), 2);
        ASSERT_EQ(index->Extend(), LineIndex::Update::Started);
        for (const auto start = std::chrono::steady_clock::now(); BackgroundScansWaiting() < 2;) {
            ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the workers did not wait";
            std::this_thread::yield();
        }
        EXPECT_EQ(index->Progress().readBytes, 0u) << "read behind the load";
        switch (then) {
        case Then::LoadEnds:
            load.reset();
            while (index->Progress().running) std::this_thread::yield();
            ExpectAgreesWithTheLinesWritten(*index, file);
            break;
        case Then::Waited:
            index->Wait();
            ExpectAgreesWithTheLinesWritten(*index, file);
            break;
        case Then::Cancelled: index.reset(); break;
        }
        EXPECT_EQ(BackgroundScansWaiting(), 0u);
    }
}

TEST(LineIndexGrowth, TheCountedPartAnswersWhileTheRestIsCounted) {
    const uint64_t size = 12 * kGiB;
    SparseFile file("counting", size);
    WriteLinesInto(file, size);
    LineIndex index(file.Fd(), 1);
    ASSERT_EQ(index.Extend(), LineIndex::Update::Started);
    for (IndexProgress p = index.Progress(); p.running; p = index.Progress()) {
        EXPECT_LE(p.countedBytes, p.readBytes);
        if (p.countedBytes == 0) continue;
        // Lines that start in the counted prefix, and the last of them, as the finished index has them.
        EXPECT_EQ(p.countedLines, file.LineOf(p.countedBytes - 1) + 1);
        EXPECT_EQ(index.LineStart(p.countedLines - 1), file.LineStart(p.countedLines - 1));
        EXPECT_EQ(index.LineOf(p.countedBytes - 1), p.countedLines - 1);
    }
    index.Wait();
    ExpectAgreesWithTheLinesWritten(index, file);
}

TEST(LineIndexGrowth, AReadErrorEndsTheRunWithAReasonAndCountsNothingPastIt) {
    // A folder has a size but gives read errors.
    const int folder = ::open(::testing::TempDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    LineIndex index(folder);
    ::close(folder);
    if (index.Extend() == LineIndex::Update::Unchanged) GTEST_SKIP() << "this file system gives folders no size";
    index.Wait();
    EXPECT_EQ(index.Progress().error, "the file could not be read to its end");
    EXPECT_EQ(index.Progress().countedBytes, 0u);
    EXPECT_FALSE(index.Progress().running);
}

TEST(LineIndexGrowth, ExtendingReadsOnlyWhatWasAppended) {
    SparseFile file("growing", 0);
    file.Write(0, NumberedLines(0, 5000, 40) + "partial");
    LineIndex index(file.Fd(), 2);
    EXPECT_EQ(index.LineStart(0), 0u) << "line 0 starts at 0 before anything is counted";
    EXPECT_EQ(index.LineOf(5), std::nullopt);
    ASSERT_EQ(index.Extend(), LineIndex::Update::Started);
    index.Wait();
    EXPECT_EQ(index.Progress().countedLines, 5001u);
    EXPECT_EQ(index.Extend(), LineIndex::Update::Unchanged);

    const uint64_t before = file.Size();
    file.Write(before, " line\n" + NumberedLines(5001, 3000, 40));
    ASSERT_EQ(index.Extend(), LineIndex::Update::Started);
    index.Wait();
    EXPECT_EQ(index.Progress().readBytes, file.Size() - before);
    EXPECT_EQ(index.Progress().countedLines, file.Lines());
    EXPECT_EQ(index.LineStart(5001), file.LineStart(5001));
    EXPECT_EQ(index.LineOf(before - 1), 5000u) << "the partial line, completed";

    ASSERT_EQ(::ftruncate(file.Fd(), 100), 0);
    EXPECT_EQ(index.Extend(), LineIndex::Update::Shrunk);
}

// A follower's append (up to 1 MB) is counted on the caller's thread, by
// the time Extend returns; a larger one in the background. Both give the
// lines of the file, across the limit and a line cut by it.
TEST(LineIndexGrowth, SmallAppendsAreCountedAtOnceAndAgreeWithBackgroundRuns) {
    constexpr uint64_t kInPlace = uint64_t(1) << 20;
    struct Case {
        uint64_t appended;
        bool atOnce;
    };
    for (const Case c : {Case{1, true}, Case{kInPlace - 1, true}, Case{kInPlace, true}, Case{kInPlace + 1, false},
                         Case{5 * kInPlace + 3, false}}) {
        SparseFile file("appended", 0);
        file.Write(0, NumberedLines(0, 1000, 40) + "cut");
        LineIndex index(file.Fd(), 2);
        ASSERT_EQ(index.Extend(), LineIndex::Update::Started);
        index.Wait();
        const uint64_t before = file.Size();
        std::string appended = " line\n" + NumberedLines(1001, c.appended / 40 + 1, 40);
        appended.resize(size_t(c.appended));
        file.Write(before, appended);
        ASSERT_EQ(index.Extend(), LineIndex::Update::Started) << c.appended;
        if (c.atOnce) {
            const IndexProgress p = index.Progress();
            EXPECT_FALSE(p.running) << c.appended;
            EXPECT_EQ(p.countedBytes, file.Size()) << c.appended;
        }
        index.Wait();
        EXPECT_EQ(index.Progress().readBytes, c.appended);
        EXPECT_EQ(index.Progress().countedLines, file.Lines()) << c.appended;
        EXPECT_EQ(index.LineStart(file.Feeds()), file.LineStart(file.Feeds())) << c.appended;
        EXPECT_EQ(index.LineOf(file.Size() - 1), file.LineOf(file.Size() - 1)) << c.appended;
        EXPECT_EQ(index.LineOf(before - 1), 1000u) << "the cut line, completed: " << c.appended;
    }
}

// Offsets asked one after another are counted from the nearest of the last
// answers when it is nearer than the index's entry: every order of asking gives the lines
// written (on, back, the same twice, across entries, inside a line, across
// an append that completes a cut line).
TEST(LineIndexGrowth, OffsetsAskedInAnyOrderGiveTheirLines) {
    SparseFile file("asked", 0);
    file.Write(0, NumberedLines(0, 20000, 40) + "cut");
    LineIndex index(file.Fd(), 2);
    ASSERT_EQ(index.Extend(), LineIndex::Update::Started);
    index.Wait();
    const uint64_t cut = file.Size() - 2, entry = file.LineStart(kLinesPerEntry);
    const std::vector<uint64_t> asked = {cut,       cut,         cut - 45,      cut - 1000, cut + 2,     entry,
                                         entry - 1, entry + 41,  entry - 4000,  40 * 5 + 7, 0,           cut - 2,
                                         cut - 5,   entry * 3,   entry * 3 - 1, entry * 2 + 3, file.Size()};
    for (uint64_t offset : asked) EXPECT_EQ(index.LineOf(offset), file.LineOf(offset)) << "offset " << offset;
    // A viewer's few offsets asked in turn, each moving a little: the top
    // line on, the selection's start back, and one fixed.
    for (uint64_t step = 0; step < 12; ++step)
        for (uint64_t offset : {entry + 37 * step, entry * 3 - 53 * step, uint64_t(41), cut - step})
            EXPECT_EQ(index.LineOf(offset), file.LineOf(offset)) << "step " << step << ", offset " << offset;
    file.Write(file.Size(), " line\n" + NumberedLines(20001, 30, 40));
    ASSERT_EQ(index.Extend(), LineIndex::Update::Started);
    index.Wait();
    for (uint64_t offset : {cut, file.Size() - 1, file.Size() - 80, cut - 40, file.Size()})
        EXPECT_EQ(index.LineOf(offset), file.LineOf(offset)) << "after the append, offset " << offset;
}

TEST(LineIndexGrowth, ACancelledIndexKeepsItsCountedPartAndResumes) {
    const uint64_t size = 40 * kGiB;
    SparseFile file("cancelled", size);
    WriteLinesInto(file, size);
    LineIndex index(file.Fd(), 2);
    ASSERT_EQ(index.Extend(), LineIndex::Update::Started);
    // Busy while the first run counts; a run that ended already has nothing new.
    const LineIndex::Update again = index.Extend();
    EXPECT_TRUE(again == LineIndex::Update::Busy || again == LineIndex::Update::Unchanged);
    index.Cancel();
    const IndexProgress cancelled = index.Progress();
    EXPECT_FALSE(cancelled.running);
    EXPECT_LE(cancelled.countedBytes, size);
    // Lines that start in the counted prefix: those after its line feeds, and the first.
    EXPECT_EQ(cancelled.countedLines, cancelled.countedBytes == 0 ? 0 : file.LineOf(cancelled.countedBytes - 1) + 1);
    uint64_t resumedFrom = 0;
    if (cancelled.countedBytes < size) {
        EXPECT_EQ(cancelled.error, "cancelled");
        ASSERT_EQ(index.Extend(), LineIndex::Update::Started);
        resumedFrom = cancelled.countedBytes;
        index.Wait();
    }
    ExpectAgreesWithTheLinesWritten(index, file, resumedFrom);
}

}  // namespace
