// The results spool: its rows, its map back to the file, its cap, and the
// unnamed file the control opens by its /proc path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "results_spool.h"

namespace logscan_test {
namespace {

using logscan::MatchedLine;
using logscan::ResultsSpool;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

logscan::ScanBatch Batch(const std::vector<MatchedLine>& lines, std::string& text) { return {lines, text, 0}; }

TEST(ResultsSpool, RowsCarryTheLineNumberRightAlignedAndMapBack) {
    auto spool = ResultsSpool::Create(logscan::NumberWidth(1234));
    ASSERT_TRUE(spool);
    const std::vector<MatchedLine> first{{7, 100, 5}, {1234, 9000, 0}};
    const std::vector<MatchedLine> second{{12345, 70000, 3}};
    std::string firstText = "hello", secondText = "end";
    EXPECT_TRUE(spool->Append(Batch(first, firstText)));
    EXPECT_TRUE(spool->Append(Batch(second, secondText)));
    ASSERT_TRUE(spool->Flush());
    EXPECT_EQ(ReadAll(spool->Path()), "   7: hello\n1234: \n12345: end\n");
    EXPECT_EQ(spool->Rows(), 3);
    EXPECT_EQ(spool->Row(1).line, 1234);
    EXPECT_EQ(spool->Row(2).offset, 70000);
    EXPECT_EQ(spool->RowAtOrAfter(8), 1);
    EXPECT_EQ(spool->RowAtOrAfter(20000), 3);
}

TEST(ResultsSpool, IsAnUnnamedFileOnlyItsOwnerMayRead) {
    auto spool = ResultsSpool::Create(3);
    ASSERT_TRUE(spool);
    struct stat info {};
    ASSERT_EQ(fstat(spool->Fd(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_nlink, 0u);  // nothing to remove, whatever ends the process
    EXPECT_EQ(spool->Path(), "/proc/self/fd/" + std::to_string(spool->Fd()));
}

TEST(ResultsSpool, StopsBeforeTheCapAndSaysSo) {
    // Each row "  N: abcd\n" takes 10 bytes: three fit in 35, the fourth would not.
    auto spool = ResultsSpool::Create(3, 35);
    ASSERT_TRUE(spool);
    std::vector<MatchedLine> lines;
    std::string text;
    for (int k = 1; k <= 5; ++k) {
        lines.push_back({k, k * 10, 4});
        text += "abcd";
    }
    EXPECT_FALSE(spool->Append(Batch(lines, text)));
    EXPECT_TRUE(spool->Full());
    ASSERT_TRUE(spool->Flush());
    EXPECT_EQ(spool->Rows(), 3);
    EXPECT_EQ(spool->Bytes(), 30);
    EXPECT_EQ(ReadAll(spool->Path()), "  1: abcd\n  2: abcd\n  3: abcd\n");
    std::string none;
    EXPECT_FALSE(spool->Append(Batch({{9, 90, 0}}, none)));  // full stays full
    EXPECT_EQ(spool->Rows(), 3);
}

TEST(ResultsSpool, RowsLaidOutByTheScanGetTheirNumbersWrittenIn) {
    auto spool = ResultsSpool::Create(2, 14);
    ASSERT_TRUE(spool);
    ASSERT_EQ(spool->RowPrefix(), "  : ");
    const std::vector<MatchedLine> lines{{7, 0, 1}, {123, 10, 2}, {45, 20, 0}};
    std::string rows = "  : a\n  : bc\n  : \n";
    const logscan::ScanBatch batch{lines, rows, 0, 4, 1};
    // The third row would make 20 bytes: past the cap of 14.
    EXPECT_FALSE(spool->Append(batch));
    ASSERT_TRUE(spool->Flush());
    EXPECT_EQ(ReadAll(spool->Path()), " 7: a\n123: bc\n");  // 123 is wider than the room
    EXPECT_EQ(spool->Rows(), 2);
    EXPECT_TRUE(spool->Full());
}

TEST(ResultsSpool, TheDefaultCapIsWhatTheControlShows) {
    EXPECT_EQ(ResultsSpool::kControlLimit, (int64_t(1) << 31) - 1);
    EXPECT_EQ(logscan::NumberWidth(0), 1u);
    EXPECT_EQ(logscan::NumberWidth(9), 1u);
    EXPECT_EQ(logscan::NumberWidth(10), 2u);
    EXPECT_EQ(logscan::NumberWidth(13000000000), 11u);
}

}  // namespace
}  // namespace logscan_test
