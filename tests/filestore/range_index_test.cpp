// Counting and indexing in ranges on worker threads, against a plain index
// of the same bytes: every vector level, one range and many, line feeds on
// range edges; and every sign of a file that changed or failed to read.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "filestore/range_index.h"
#include "filestore/scan_testing.h"
#include "kv16/kernel.h"
#include "kv16/testing.h"
#include "loaded_control.h"
#include "opened_temp_file.h"
#include "simd_levels.h"

namespace {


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

// Line feeds every `spacing` bytes on average (1: all line feeds), plus one
// on each side of every range edge for `parts` ranges.
std::string RandomFile(std::mt19937& random, size_t size, size_t spacing, unsigned parts) {
    std::string bytes(size, 'x');
    for (char& c : bytes) c = random() % spacing == 0 ? '\n' : char('a' + random() % 26);
    for (unsigned k = 1; k < parts && size > 0; ++k) {
        const size_t edge = size * k / parts;
        if (random() % 2 && edge > 0) bytes[edge - 1] = '\n';
        if (random() % 2 && edge < size) bytes[edge] = '\n';
    }
    return bytes;
}

using RangeIndex = LevelAndCountTest;

TEST_P(RangeIndex, GivesThePlainIndex) {
    const unsigned parts = std::get<1>(GetParam());
    std::mt19937 random(parts * 31 + unsigned(std::get<0>(GetParam())));
    for (size_t size : {size_t(1), size_t(2), size_t(17), size_t(1000), size_t(65536 * 2 + 3), size_t(300001)})
        for (size_t spacing : {size_t(1), size_t(3), size_t(90), size_t(200000)}) {
            SCOPED_TRACE(testing::Message() << "size " << size << " spacing " << spacing);
            const std::string bytes = RandomFile(random, size, spacing, parts);
            const PlainIndex want = IndexOf(bytes);
            OpenedTempFile file("ranges", bytes);
            ASSERT_NE(file.Handle(), HFILE_ERROR);
            std::vector<FileRange> ranges = SplitFile(LONG(size), parts);
            ASSERT_EQ(ranges.size(), std::min<size_t>(parts, size));
            LONG lineFeeds = -1;
            ASSERT_TRUE(CountRanges(file.Handle(), LONG(size), ranges, &lineFeeds));
            ASSERT_EQ(lineFeeds, LONG(want.starts.size()));
            std::vector<LONG> table(want.starts.size() + 3, 0);
            LONG longest = -1;
            ASSERT_TRUE(IndexRanges(file.Handle(), LONG(size), ranges, table.data(), &longest));
            EXPECT_EQ(std::vector<LONG>(table.begin() + 2, table.end() - 1), want.starts);
            EXPECT_EQ(table[0], 0);
            EXPECT_EQ(table[1], 0);
            EXPECT_EQ(table.back(), 0) << "the closing entry is the caller's";
            EXPECT_EQ(longest, want.longest);
        }
}

INSTANTIATE_TEST_SUITE_P(LevelsAndThreads, RangeIndex,
                         ::testing::Combine(::testing::ValuesIn(LevelsOfThisCpu()), ::testing::Values(1u, 2u, 3u, 16u)),
                         [](const auto& info) {
                             return LevelName({std::get<0>(info.param), info.index}) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// What the sequential passes must settle: each case changes or fails the
// file after the count and expects the ranges to notice.
struct Disturbance {
    const char* name;
    bool duringCount;  // else between the count and the index
    void (*apply)(const std::string& path);
};

void Grow(const std::string& path) { std::ofstream(path, std::ios::binary | std::ios::app) << "more"; }
void Shrink(const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 100000), 0); }
void MoveALineFeed(const std::string& path) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(150001);
    f << "\n\n\n";  // more line feeds in one range than it counted
}
void FailARead(const std::string&) { FaultFailRead(2); }
// Read 1 always reads bytes; a later one may be the look past the end.
void ShortenARead(const std::string&) { FaultShortRead(1, 1); }

class RangeDisturbance : public ::testing::TestWithParam<Disturbance> {
protected:
    void TearDown() override { FaultReset(); }
};

TEST_P(RangeDisturbance, MakesTheRangesGiveWay) {
    const Disturbance& d = GetParam();
    std::string bytes(300000, 'y');
    for (size_t i = 50; i < bytes.size(); i += 1000) bytes[i] = '\n';
    OpenedTempFile file(std::string("disturbed_") + d.name, bytes);
    std::vector<FileRange> ranges = SplitFile(LONG(bytes.size()), 4);
    LONG lineFeeds = 0;
    if (d.duringCount) {
        d.apply(file.Path());
        EXPECT_FALSE(CountRanges(file.Handle(), LONG(bytes.size()), ranges, &lineFeeds));
        return;
    }
    ASSERT_TRUE(CountRanges(file.Handle(), LONG(bytes.size()), ranges, &lineFeeds));
    std::vector<LONG> table(size_t(lineFeeds) + 3, 0);
    d.apply(file.Path());
    LONG longest = 0;
    EXPECT_FALSE(IndexRanges(file.Handle(), LONG(bytes.size()), ranges, table.data(), &longest));
    EXPECT_EQ(table.back(), 0) << "never past the counted entries";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RangeDisturbance,
    ::testing::Values(Disturbance{"grownBeforeCount", true, Grow}, Disturbance{"shrunkBeforeCount", true, Shrink},
                      Disturbance{"failedCountRead", true, FailARead},
                      Disturbance{"shortCountRead", true, ShortenARead}, Disturbance{"grown", false, Grow},
                      Disturbance{"shrunk", false, Shrink}, Disturbance{"moreLineFeeds", false, MoveALineFeed},
                      Disturbance{"failedIndexRead", false, FailARead},
                      Disturbance{"shortIndexRead", false, ShortenARead}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A file large enough for the load to split it (when the machine has
// cores to spare) gives through the control what the plain rule gives.
using filestoretest::LoadedControl;

TEST_F(LoadedControl, ALargeFileLoadsAsThePlainIndexSays) {
    std::mt19937 random(11);
    std::string bytes;
    while (bytes.size() < (size_t(9) << 20)) {
        bytes.append(random() % 200, char('a' + random() % 26));
        bytes += random() % 7 == 0 ? "\r\n" : "\n";
    }
    bytes += "unterminated";
    const PlainIndex want = IndexOf(bytes);
    ASSERT_EQ(Load(bytes, "large"), 0);
    std::vector<LONG> table = {0, 0};
    table.insert(table.end(), want.starts.begin(), want.starts.end());
    table.push_back(LONG(bytes.size()));
    EXPECT_EQ(Table(), table);
    EXPECT_EQ(Record().TotalLines, LONG(want.starts.size()) + 1);
    EXPECT_EQ(Record().TotalBytes, LONG(bytes.size()));
    EXPECT_EQ(Range(SB_HORZ), std::make_pair(0, int(want.longest)));
}

}  // namespace
