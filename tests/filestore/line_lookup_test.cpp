// Offset-to-line lookup: the binary search gives exactly what the linear
// scan from line 1 gives.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "filestore/line_index.h"
#include "loaded_control.h"

namespace {

// The rule as written: scan from line 1.
LONG LinearLookup(const std::vector<LONG>& table, LONG totalLines, LONG totalBytes, LONG offset) {
    // The last line is left out of the search, so an offset that no earlier line holds, even a
    // negative one, drops through to the return below.
    for (LONG k = 1; k < totalLines; ++k)
        if (table[size_t(k)] <= offset && offset < table[size_t(k) + 1]) return k;
    // The byte total itself still belongs to the last line. With 4 lines and 13 bytes, 13 gives 4,
    // 14 gives -1 and -1 gives 4.
    return offset <= totalBytes ? totalLines : -1;
}

struct Index {
    std::vector<LONG> table;
    LONG totalLines, totalBytes;
};

// A table as a load builds it for line lengths (the last one may lack its
// line feed, then `unterminated`).
Index Build(const std::vector<LONG>& lengths, bool unterminated) {
    Index ix{{0, 0}, 0, 0};
    for (LONG length : lengths) {
        ix.totalBytes += length;
        // The total after one line is the start of the next: lengths 3, 4, 1, 5 give 0, 0, 3, 7,
        // 8, 13.
        ix.table.push_back(ix.totalBytes);
    }
    ix.totalLines = LONG(lengths.size());
    // After a final line feed the total stands twice, as the start of the empty rest and as the
    // closing entry.
    if (!unterminated) ix.table.push_back(ix.totalBytes);
    return ix;
}

void ExpectSameAsLinear(const Index& ix, LONG offset) {
    EXPECT_EQ(LineOfOffset(ix.table.data(), ix.totalLines, ix.totalBytes, offset),
              LinearLookup(ix.table, ix.totalLines, ix.totalBytes, offset))
        << "offset " << offset << " lines " << ix.totalLines;
}

TEST(LineLookup, MatchesTheLinearScanOnRandomTables) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<LONG> lengths(size_t(random() % 12));
        for (LONG& l : lengths) l = LONG(1 + random() % 5);
        // With no lines there is none to leave unended, so the empty table is always 0, 0, 0.
        const Index ix = Build(lengths, !lengths.empty() && random() % 2);
        for (LONG offset = -3; offset <= ix.totalBytes + 3; ++offset) ExpectSameAsLinear(ix, offset);
        ExpectSameAsLinear(ix, INT32_MIN);
        ExpectSameAsLinear(ix, INT32_MAX);
    }
}

struct Probe {
    LONG offset;
    LONG line;
};

TEST(LineLookup, TheNamedCases) {
    const Index ix = Build({3, 4, 1, 5}, false);  // starts 0, 3, 7, 8; 13 bytes
    for (const auto [offset, line] : std::vector<Probe>{{0, 1}, {2, 1}, {3, 2}, {7, 3}, {8, 4}, {12, 4},
                                                        {13, 4}, {14, -1}, {-1, 4}, {INT32_MIN, 4}})
        EXPECT_EQ(LineOfOffset(ix.table.data(), ix.totalLines, ix.totalBytes, offset), line) << offset;
}

// A null table would crash on any access, so these answers must come from the totals alone: 0 up
// to the byte total, -1 past it.
TEST(LineLookup, WithNoLinesTheTableIsNeverRead) {
    EXPECT_EQ(LineOfOffset(nullptr, 0, 0, 0), 0);
    EXPECT_EQ(LineOfOffset(nullptr, 0, 0, -5), 0);
    EXPECT_EQ(LineOfOffset(nullptr, 0, 0, 1), -1);
    EXPECT_EQ(LineOfOffset(nullptr, 0, 10, 10), 0);
    EXPECT_EQ(LineOfOffset(nullptr, 0, 10, 11), -1);
}

// Through the control: TopByteOffset puts the line of the offset on top.
class TopByteOffset : public filestoretest::LoadedControl {};

TEST_F(TopByteOffset, PutsTheLineOfTheOffsetOnTop) {
    ASSERT_EQ(Load("aa\nbbb\nc\ndddd"), 0);  // starts 0, 3, 7, 9; 13 bytes
    for (const auto [offset, line] : std::vector<Probe>{{0, 1}, {3, 2}, {8, 3}, {12, 4}, {13, 4}, {14, 1}, {-1, 4}}) {
        ASSERT_EQ(host.SetProperty(control, PROP_TopByteOffset, offset), 0);
        EXPECT_EQ(Record().TopLineNumber, line) << offset;
        EXPECT_EQ(Record().SelStart, offset);
        EXPECT_EQ(Record().SelLength, 0);
        EXPECT_EQ(Record().BufferTopLine, line);
        LONG top = -1;
        ASSERT_EQ(host.GetProperty(control, PROP_TopByteOffset, &top), 0);
        // Reading the property gives the start of the top line, not the offset last set: setting 8
        // reads back 7.
        const std::vector<LONG> starts = {0, 0, 3, 7, 9};
        EXPECT_EQ(top, starts[size_t(line)]);
    }
}

TEST_F(TopByteOffset, WithNoFileIsZeroAndTheViewStaysAtMinLine) {
    ASSERT_EQ(Load("aa\nbbb\n"), 0);
    ASSERT_EQ(host.SetStringProperty(control, PROP_FileName, ""), 0);
    LONG top = -1;
    EXPECT_EQ(host.GetProperty(control, PROP_TopByteOffset, &top), 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(host.SetProperty(control, PROP_TopByteOffset, 5), 0);
    EXPECT_EQ(Record().TopLineNumber, Record().MinLine);
    EXPECT_EQ(Record().SelStart, 5);
}

}  // namespace
