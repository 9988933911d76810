#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "../../src/filestore/line_feed_scan.h"

namespace {

std::vector<size_t> NaivePositions(const std::vector<uint8_t>& b, size_t from, size_t n) {
    std::vector<size_t> at;
    for (size_t i = 0; i < n; ++i)
        if (b[from + i] == 0x0A) at.push_back(i);
    return at;
}

// Random buffers at every alignment and tail length, dense and sparse in line feeds.
TEST(LineFeedScan, CountAndPositionsMatchAByteByByteScan) {
    std::mt19937 rng(7);
    for (int density : {2, 40, 4000}) {
        std::vector<uint8_t> b(5000);
        for (auto& c : b) c = (rng() % density == 0) ? 0x0A : uint8_t(rng() % 256 == 0x0A ? 0x0B : rng() % 256);
        for (size_t from = 0; from < 17; ++from)
            for (size_t n : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(4000)}) {
                SCOPED_TRACE(testing::Message() << "density " << density << " from " << from << " n " << n);
                const auto want = NaivePositions(b, from, n);
                EXPECT_EQ(linefeed::Count(b.data() + from, n), want.size());
                std::vector<size_t> got;
                EXPECT_TRUE(linefeed::ForEach(b.data() + from, n, [&](size_t i) {
                    got.push_back(i);
                    return true;
                }));
                EXPECT_EQ(got, want);
            }
    }
}

TEST(LineFeedScan, ForEachStopsWhereTheCallbackSaysSo) {
    std::vector<uint8_t> b(100, 'x');
    for (size_t i : {3, 20, 21, 70}) b[i] = 0x0A;
    std::vector<size_t> got;
    EXPECT_FALSE(linefeed::ForEach(b.data(), b.size(), [&](size_t i) {
        got.push_back(i);
        return got.size() < 3;
    }));
    EXPECT_EQ(got, (std::vector<size_t>{3, 20, 21}));
}

}  // namespace
