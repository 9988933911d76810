// The line-feed kernels at every vector level this CPU runs, against a
// byte-by-byte scan: alignments, tails, densities, and an index cut short.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "filestore/line_feed_scan.h"
#include "simd_levels.h"

namespace {

std::vector<size_t> NaivePositions(const std::vector<uint8_t>& b, size_t from, size_t n) {
    std::vector<size_t> at;
    for (size_t i = 0; i < n; ++i)
        if (b[from + i] == 0x0A) at.push_back(i);
    return at;
}

class LineFeedScan : public ::testing::TestWithParam<SimdLevel> {};

// Random buffers at every alignment and tail length, dense and sparse in line
// feeds; sizes around the vector widths and the counters' 255-step flush.
TEST_P(LineFeedScan, CountAndIndexMatchAByteByByteScan) {
    const SimdLevel level = GetParam();
    std::mt19937 rng(7);
    for (int density : {1, 2, 40, 4000}) {
        std::vector<uint8_t> b(70000);
        for (auto& c : b) c = (rng() % density == 0) ? 0x0A : uint8_t(rng() % 256 == 0x0A ? 0x0B : rng() % 256);
        for (size_t from = 0; from < 65; from += (from < 17 ? 1 : 16))
            for (size_t n : {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 4000, 255 * 16 + 5, 255 * 32 + 40, 65535, 69000}) {
                SCOPED_TRACE(testing::Message() << "density " << density << " from " << from << " n " << n);
                const auto want = NaivePositions(b, from, n);
                EXPECT_EQ(linefeed::Count(level, b.data() + from, n), want.size());
                std::vector<LONG> entries(want.size() + 1, -7);
                linefeed::IndexCursor cursor{entries.data(), entries.data() + want.size(), 0, 0};
                EXPECT_EQ(linefeed::Index(level, b.data() + from, n, 1000, cursor), n);
                ASSERT_EQ(cursor.next, entries.data() + want.size());
                LONG longest = 0, previous = 0;
                for (size_t k = 0; k < want.size(); ++k) {
                    ASSERT_EQ(entries[k], LONG(1000 + want[k] + 1)) << "entry " << k;
                    longest = std::max(longest, entries[k] - previous);
                    previous = entries[k];
                }
                EXPECT_EQ(entries[want.size()], -7) << "nothing stored past the line feeds";
                EXPECT_EQ(cursor.longest, longest);
                EXPECT_EQ(cursor.lastStart, previous);
            }
    }
}

// Room for fewer starts than there are line feeds: the index stops at the
// first one without room and says where, at any lane of any vector.
TEST_P(LineFeedScan, IndexStopsAtTheFirstLineFeedWithoutRoom) {
    std::vector<uint8_t> b(300, 'x');
    const std::vector<size_t> feeds = {3, 20, 21, 63, 64, 70, 127, 128, 200};
    for (size_t i : feeds) b[i] = 0x0A;
    for (size_t room = 0; room < feeds.size(); ++room) {
        std::vector<LONG> entries(room + 1, -1);
        linefeed::IndexCursor cursor{entries.data(), entries.data() + room, 0, 0};
        EXPECT_EQ(linefeed::Index(GetParam(), b.data(), b.size(), 0, cursor), feeds[room]) << "room " << room;
        EXPECT_EQ(cursor.next, entries.data() + room);
        EXPECT_EQ(entries[room], -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LineFeedScan, ::testing::ValuesIn(LevelsOfThisCpu()), LevelName);

}  // namespace
