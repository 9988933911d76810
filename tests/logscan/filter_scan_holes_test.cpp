// The filter scan over files with holes against a plain read of the same
// bytes: the lines that run through holes (at the start, between lines,
// inside a line, several in one line, at the end) are numbered, kept and
// matched as the read gives them, on every block size and thread count; a
// hole longer than a run of NULs can matter is matched as that run, never read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "block_reader.h"
#include "filter_scan.h"
#include "line_query.h"
#include "logscan_fixture.h"

namespace logscan_test {
namespace {

using logscan::MatchedLine;
using logscan::PatternSpec;

constexpr int64_t kBlock = 4096;

struct Collected {
    std::vector<MatchedLine> lines;
    std::string text;
    logscan::ScanSummary summary;
};

Collected Scan(const logscan::FinderMaker& makeFinder, const logscan::ScanRange& range, unsigned threads,
               size_t blockBytes, bool leavePartialLine) {
    logscan::ScanOptions options;
    options.threads = threads;
    options.blockBytes = blockBytes;
    options.leavePartialLine = leavePartialLine;
    options.rowSuffix = "|";
    Collected got;
    const std::atomic<bool> cancel{false};
    got.summary = logscan::ScanFile(makeFinder, range, options, cancel, [&](const logscan::ScanBatch& batch) {
        got.lines.insert(got.lines.end(), batch.lines.begin(), batch.lines.end());
        got.text.append(batch.text.data(), batch.text.size());
        return true;
    });
    return got;
}

logscan::FinderMaker PatternFinder(const PatternSpec& spec) {
    return [pattern = MustCompile(spec)] { return std::make_unique<logscan::LineMatcher>(pattern); };
}

logscan::FinderMaker QueryFinder(const std::string& text) {
    logscan::CompileError error;
    const auto query = logscan::LineQuery::Parse(text, true, true, error);
    EXPECT_TRUE(query) << text << ": " << error.message;
    return [query] { return query->NewFinder(); };
}

// Files whose holes meet lines in each way; no hole is longer than the run
// of NULs a scan keeps, so the rows are the bytes themselves.
const struct {
    const char* name;
    HoledText (*make)();
} kFiles[] = {
    {"a hole at the start",
     [] {
         HoledText t;
         t.Put(3 * kBlock, "and a needle\n" + GenerateLog(1, 200, true));
         return t;
     }},
    {"holes between lines",
     [] {
         HoledText t;
         t.Put(0, GenerateLog(2, 150, true));
         t.Put(int64_t(t.text.size()) + 5 * kBlock, GenerateLog(3, 150, true));
         t.Put(int64_t(t.text.size()) + logscan::kNulRunKept, "needle after the longest run kept\n");
         return t;
     }},
    {"a hole inside a line",
     [] {
         HoledText t;
         t.Put(0, GenerateLog(4, 150, true) + "first needle ends in xxe");
         t.Put(int64_t(t.text.size()) + 2 * kBlock, "n yy needle\r\nneedle\n" + GenerateLog(5, 100, false));
         return t;
     }},
    {"several holes in one line, NUL data about them",
     [] {
         HoledText t;
         t.Put(0, "x\nstart e");
         t.Put(3 * kBlock, std::string("\0\0mid", 5));
         t.Put(7 * kBlock + 11, std::string("\0\0\0", 3));
         t.Put(9 * kBlock, "n needle\n" + std::string(5, '\0'));
         t.Put(11 * kBlock, std::string("\0\0\nlast needle\n", 15));
         return t;
     }},
    {"a hole at the end, no feed after it",
     [] {
         HoledText t;
         t.Put(0, GenerateLog(6, 200, true) + "tail needle");
         t.text.resize(t.text.size() + 3 * kBlock, '\0');
         return t;
     }},
    {"a hole at the end after a feed",
     [] {
         HoledText t;
         t.Put(0, GenerateLog(7, 200, true));
         t.text.resize(t.text.size() + size_t(logscan::kNulRunKept), '\0');
         return t;
     }},
};

// What decides the lines: literal, folded, across a hole's NULs, in NULs
// alone, every line, and combinations whose NOT takes the lines of NULs.
const struct {
    const char* name;
    logscan::FinderMaker (*make)();
} kFinders[] = {
    {"needle", [] { return PatternFinder({"needle", true, false}); }},
    {"NEEDLE folded", [] { return PatternFinder({"NEEDLE", true, true}); }},
    {"e\\x00+n", [] { return PatternFinder({"e\\x00+n", false, false}); }},
    {"\\x00{8}", [] { return PatternFinder({"\\x00{8}", false, false}); }},
    {"every line", [] { return PatternFinder({"", true, false}); }},
    {"needle AND NOT first", [] { return QueryFinder("\"needle\" AND NOT \"first\""); }},
    {"NOT needle", [] { return QueryFinder("NOT \"needle\""); }},
};

class FilterScanHoles : public TempFiles {};

TEST_F(FilterScanHoles, LinesThroughHolesAreWhatReadingTheBytesGives) {
    for (const auto& file : kFiles) {
        const HoledText t = file.make();
        const int64_t size = int64_t(t.text.size());
        const logscan::FileHoles holes(t.data, size);
        ASSERT_TRUE(holes.Any()) << file.name;
        const int fd = Open(Write("holes.log", t.text));
        for (const auto& finder : kFinders) {
            const logscan::FinderMaker make = finder.make();
            for (const bool leavePartialLine : {false, true}) {
                const auto read = Scan(make, {fd, 0, size, 1}, 1, size_t(1) << 20, leavePartialLine);
                ASSERT_FALSE(read.summary.readError);
                for (const size_t blockBytes : {size_t(509), size_t(kBlock), size_t(1) << 20}) {
                    for (const unsigned threads : {1u, 4u}) {
                        SCOPED_TRACE(std::string(file.name) + ", " + finder.name + ", block " +
                                     std::to_string(blockBytes) + ", threads " + std::to_string(threads) +
                                     (leavePartialLine ? ", open line left" : ""));
                        const auto got = Scan(make, {fd, 0, size, 1, &holes}, threads, blockBytes, leavePartialLine);
                        EXPECT_EQ(got.lines, read.lines);
                        EXPECT_EQ(got.text, read.text);
                        EXPECT_EQ(got.summary.readError, 0);
                        EXPECT_EQ(got.summary.resumeOffset, read.summary.resumeOffset);
                        EXPECT_EQ(got.summary.resumeLine, read.summary.resumeLine);
                    }
                }
            }
        }
    }
}

TEST_F(FilterScanHoles, ARangeThatStartsOrEndsInAHoleNumbersFromItsFirstLine) {
    HoledText t;
    t.Put(0, "one needle\ntwo\n");
    t.Put(2 * kBlock, "three needle\nfour\n");
    t.text.resize(t.text.size() + 2 * kBlock, '\0');
    const int64_t size = int64_t(t.text.size());
    const logscan::FileHoles holes(t.data, size);
    const int fd = Open(Write("range.log", t.text));
    const auto every = PatternFinder({"", true, false});
    // From the line that starts where the first hole does; to inside the last hole.
    const struct {
        int64_t begin, end, firstLine;
    } ranges[] = {{15, size, 3}, {0, size - kBlock, 1}, {15, 2 * kBlock + 5, 3}};
    for (const auto& r : ranges) {
        for (const bool leavePartialLine : {false, true}) {
            const auto read = Scan(every, {fd, r.begin, r.end, r.firstLine}, 1, 512, leavePartialLine);
            const auto got = Scan(every, {fd, r.begin, r.end, r.firstLine, &holes}, 2, 512, leavePartialLine);
            EXPECT_EQ(got.lines, read.lines) << r.begin << ".." << r.end;
            EXPECT_EQ(got.text, read.text) << r.begin << ".." << r.end;
            EXPECT_EQ(got.summary.resumeOffset, read.summary.resumeOffset) << r.begin << ".." << r.end;
            EXPECT_EQ(got.summary.resumeLine, read.summary.resumeLine) << r.begin << ".." << r.end;
        }
    }
}

// Each hole of a long line counts as kNulRunKept NULs: the lines, their
// numbers and what matches are those of the file with its holes cut so.
TEST_F(FilterScanHoles, ALongHoleIsMatchedAsTheLongestRunKept) {
    constexpr int64_t kLong = int64_t(3) << 20;
    HoledText whole, cut;
    const auto put = [&](int64_t wholeAt, int64_t cutAt, const std::string& bytes) {
        whole.Put(wholeAt, bytes);
        cut.Put(cutAt, bytes);
    };
    const std::string head = "x\nabc needle";
    put(0, 0, head);
    put(int64_t(head.size()) + kLong, int64_t(head.size()) + logscan::kNulRunKept, "def\nnext\n");
    const int64_t wholeAt = int64_t(whole.text.size()) + kLong, cutAt = int64_t(cut.text.size()) + logscan::kNulRunKept;
    put(wholeAt, cutAt, std::string("\0\0\nlast\n", 8));  // a line of NULs alone between
    const int wholeFd = Open(Write("whole.log", whole.text)), cutFd = Open(Write("cut.log", cut.text));
    const logscan::FileHoles holes(whole.data, int64_t(whole.text.size()));
    const struct {
        PatternSpec spec;
        size_t lines;
    } cases[] = {
        {{"needle", true, false}, 1},
        {{"e\\x00+d", false, false}, 1},          // across the hole
        {{"\\x00{65535}", false, false}, 2},      // the longest count of a repeat, in both holes
        {{"", true, false}, 5},
        {{"^\\x00+$", false, false}, 1},
    };
    for (const auto& c : cases) {
        const auto make = PatternFinder(c.spec);
        const auto got = Scan(make, {wholeFd, 0, int64_t(whole.text.size()), 1, &holes}, 3, 4096, false);
        const auto reference = Scan(make, {cutFd, 0, int64_t(cut.text.size()), 1}, 1, 4096, false);
        ASSERT_EQ(got.lines.size(), c.lines) << c.spec.text;
        ASSERT_EQ(reference.lines.size(), c.lines) << c.spec.text;
        EXPECT_EQ(got.text, reference.text) << c.spec.text;
        for (size_t k = 0; k < got.lines.size(); ++k) {
            EXPECT_EQ(got.lines[k].number, reference.lines[k].number) << c.spec.text;
            EXPECT_EQ(got.lines[k].length, reference.lines[k].length) << c.spec.text;
            // Offsets are the file's: past each hole at its whole length.
            const int64_t at = reference.lines[k].offset;
            const int64_t holesBefore = (at >= int64_t(head.size()) + logscan::kNulRunKept) + (at >= cutAt);
            EXPECT_EQ(got.lines[k].offset, at + holesBefore * (kLong - logscan::kNulRunKept)) << c.spec.text;
        }
    }
}

// A line through so many holes that even cut to kNulRunKept NULs each it is
// longer than a scan holds: one of NULs alone is the longest run kept, one
// with any other byte ends the scan with EFBIG.
TEST_F(FilterScanHoles, ALineThroughManyHolesIsHeldOnlyWhenItIsNulsAlone) {
    constexpr int64_t kStep = int64_t(128) << 10;
    const int64_t steps = int64_t(logscan::kLongestScannedLine) / logscan::kNulRunKept + 2;
    const std::string tail = "\nend\n";
    const int64_t size = steps * kStep + int64_t(tail.size());
    // One byte of data every step (NUL as the file holds it), the rest holes.
    std::vector<logscan::FileStretch> data;
    for (int64_t k = 0; k < steps; ++k) data.push_back({k * kStep + kStep / 2, k * kStep + kStep / 2 + 1});
    data.push_back({steps * kStep, size});
    const logscan::FileHoles holes(data, size);
    for (const char byte : {'\0', 'x'}) {
        const std::string path = Write(byte ? "x.log" : "nul.log", "");
        ASSERT_EQ(truncate(path.c_str(), off_t(steps * kStep)), 0);
        Append(path, tail);
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        fds_.push_back(fd);
        ASSERT_EQ(pwrite(fd, &byte, 1, data[size_t(steps / 2)].begin), 1);
        const auto got = Scan(PatternFinder({"", true, false}), {fd, 0, size, 1, &holes}, 2, 1 << 20, false);
        if (byte) {
            EXPECT_EQ(got.summary.readError, EFBIG);
            continue;
        }
        EXPECT_EQ(got.summary.readError, 0);
        EXPECT_EQ(got.lines, (std::vector<MatchedLine>{{1, 0, logscan::kNulRunKept}, {2, size - 4, 3}}));
        EXPECT_EQ(got.text, std::string(size_t(logscan::kNulRunKept), '\0') + "|end|");
    }
}

// A line longer than a scan holds ends it with EFBIG when its bytes are
// data, and not when the length is that of holes.
TEST_F(FilterScanHoles, OnlyADataLineLongerThanCanBeScannedEndsTheScan) {
    const std::string head = "needle one\nneedle two\n";
    const int64_t longLine = int64_t(logscan::kLongestScannedLine) + (1 << 20);
    HoledText t;
    t.Put(0, head);
    t.Put(int64_t(head.size()) + longLine, "needle after\n");
    const int64_t size = int64_t(t.text.size());
    const std::string path = Write("long.log", "");
    ASSERT_EQ(truncate(path.c_str(), off_t(size)), 0);
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    fds_.push_back(fd);
    ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
    ASSERT_EQ(pwrite(fd, "needle after\n", 13, size - 13), 13);
    const auto needle = PatternFinder({"needle", true, false});
    const logscan::FileHoles asHoles(t.data, size);
    // The same bytes as data: one stretch over the whole file, or a hole
    // only near the long line's end.
    const logscan::FileHoles asData({{0, size}}, size);
    const logscan::FileHoles shortHole({{0, size - 13 - 2 * kBlock}, {size - 13, size}}, size);
    const auto overHoles = Scan(needle, {fd, 0, size, 1, &asHoles}, 2, 1 << 20, false);
    EXPECT_EQ(overHoles.summary.readError, 0);
    // The long line is NULs, then its needle: matched as the longest run kept and its text.
    const int64_t last = int64_t(head.size());
    EXPECT_EQ(overHoles.lines, (std::vector<MatchedLine>{{1, 0, 10}, {2, 11, 10}, {3, last, logscan::kNulRunKept + 12}}));
    for (const logscan::FileHoles* holes : {&asData, &shortHole, static_cast<const logscan::FileHoles*>(nullptr)}) {
        const auto overData = Scan(needle, {fd, 0, size, 1, holes}, 2, 1 << 20, false);
        EXPECT_EQ(overData.summary.readError, EFBIG);
        EXPECT_LE(overData.summary.resumeOffset, int64_t(head.size())) << "the scan ends before the long line";
    }
}

}  // namespace
}  // namespace logscan_test
