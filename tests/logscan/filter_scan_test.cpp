// The filter scan against the per-line reference on generated files, with
// blocks small enough that lines and matches straddle their edges.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "block_reader.h"
#include "filter_scan.h"
#include "logscan_fixture.h"

namespace logscan_test {
namespace {

using logscan::LineEngine;
using logscan::MatchedLine;
using logscan::PatternSpec;

// Generated logs are written to temporary files and scanned in small blocks, and the rows that
// come back must equal those ReferenceMatches finds line by line in the same text. Scan gathers
// the batches of one ScanFile run, with the settings Options builds, and TextsOf cuts the expected
// texts out of the file. The resume test hands one summary's resumeOffset and resumeLine to the
// next scan, so both must move together. The last tests end a scan early, by a cancel, a refused
// batch, a shortened file or an overlong line, and look at what the summary says then.
logscan::ScanOptions Options(unsigned threads, size_t blockBytes, bool keepText, bool leavePartialLine) {
    logscan::ScanOptions options;
    options.threads = threads;
    options.blockBytes = blockBytes;
    options.keepText = keepText;
    options.leavePartialLine = leavePartialLine;
    return options;
}

// Rows are appended in the order the batches arrive, so comparing lines with a reference by ==
// checks their order as well as their content.
struct Collected {
    std::vector<MatchedLine> lines;
    std::string text;
    int batches = 0;
    logscan::ScanSummary summary;
};

// The callback appends without a lock, so this relies on ScanFile making its calls one at a time,
// even with several threads. It always returns true and the flag stays false, so the scan is not
// stopped from here.
Collected Scan(const std::shared_ptr<const logscan::Pattern>& pattern, const logscan::ScanRange& range,
               const logscan::ScanOptions& options) {
    Collected got;
    const std::atomic<bool> cancel{false};
    got.summary = logscan::ScanFile(pattern, range, options, cancel, [&](const logscan::ScanBatch& batch) {
        got.lines.insert(got.lines.end(), batch.lines.begin(), batch.lines.end());
        got.text.append(batch.text.data(), batch.text.size());
        ++got.batches;
        return true;
    });
    return got;
}

// Offsets count from the first byte of the file, so file must be the whole text and not the
// scanned range. The pieces are joined with nothing between them, as the scan's text is when no
// row suffix is set.
std::string TextsOf(const std::string& file, const std::vector<MatchedLine>& lines) {
    std::string text;
    for (const MatchedLine& line : lines) text += file.substr(size_t(line.offset), size_t(line.length));
    return text;
}

// Each pattern with the engine it is expected to take, so that every engine
// is held to the reference.
const struct {
    // The braces hold the text, then whether it is literal, then whether case is folded: {"end$",
    // true, false} looks for a dollar sign, while {"id=[0-9]+$", false, false} anchors at the
    // line's end.
    PatternSpec spec;
    // Checked on its own, because a pattern that moved to another engine could still give the
    // right lines and leave the engine it was listed for untested.
    LineEngine engine;
} kPatterns[] = {
    {{"needle", true, false}, LineEngine::Hyperscan},
    {{"NeEdLe", true, true}, LineEngine::Hyperscan},
    {{"ВОШЁЛ", true, true}, LineEngine::Hyperscan},       // Unicode letters fold
    {{"ВОШЁЛ", false, true}, LineEngine::Hyperscan},
    {{"вош[её]л", false, false}, LineEngine::PerLine},      // non-ASCII in a class
    {{"ERROR|WARN", false, false}, LineEngine::Hyperscan},
    {{"id=[0-9]+$", false, false}, LineEngine::Hyperscan},  // '$' before CR LF too
    {{"^$", false, false}, LineEngine::Hyperscan},          // empty lines
    {{"^a\\b", false, false}, LineEngine::Hyperscan},
    {{"(?:key )+k", false, true}, LineEngine::Hyperscan},
    {{"end$", true, false}, LineEngine::Hyperscan},         // a literal '$'
    {{"b\\sa", false, false}, LineEngine::PerLine},         // would span "b\na"
    {{"x.y", false, false}, LineEngine::PerLine},
    {{"[^a-z ]y", false, false}, LineEngine::PerLine},
    {{"(?<=user=)7", false, false}, LineEngine::PerLine},
    {{"k\r", true, false}, LineEngine::HyperscanConfirm},   // may meet a CR LF ending
    {{"", true, false}, LineEngine::EveryLine},
    {{"a\nb", true, false}, LineEngine::NoLine},
};

class FilterScan : public TempFiles {};

TEST_F(FilterScan, MatchesThePerLineReferenceAcrossBlockEdges) {
    for (const bool finalFeed : {true, false}) {
        const std::string text = GenerateLog(finalFeed ? 7 : 8, 1500, finalFeed);
        const int fd = Open(Write(finalFeed ? "fed.log" : "open.log", text));
        for (const auto& [spec, engine] : kPatterns) {
            const auto pattern = MustCompile(spec);
            ASSERT_TRUE(pattern);
            EXPECT_EQ(pattern->Engine(), engine) << spec.text;
            // Computed once for each pattern and file, so all six pairs of block size and thread
            // count are held to the same rows.
            const auto expected = ReferenceMatches(text, spec);
            for (const size_t blockBytes : {size_t(509), size_t(4096), size_t(1) << 20}) {
                for (const unsigned threads : {1u, 4u}) {
                    SCOPED_TRACE("pattern \"" + spec.text + "\" block " + std::to_string(blockBytes) + " threads " +
                                 std::to_string(threads));
                    // The range is the descriptor, the first byte, the byte after the last, and
                    // the number of the first line. The open last line of the second file must be
                    // matched too, hence false for leavePartialLine.
                    const auto got =
                        Scan(pattern, {fd, 0, int64_t(text.size()), 1}, Options(threads, blockBytes, true, false));
                    EXPECT_EQ(got.lines, expected);
                    EXPECT_EQ(got.text, TextsOf(text, expected));
                    EXPECT_EQ(got.summary.matchedLines, int64_t(expected.size()));
                    EXPECT_FALSE(got.summary.cancelled);
                }
            }
        }
    }
}

TEST_F(FilterScan, AGrowingFileResumesWhereTheLastScanEnded) {
    const std::string whole = GenerateLog(11, 2000, true);
    const std::string path = Write("grow.log", "");
    const PatternSpec spec{"ERROR", false, false};
    const auto pattern = MustCompile(spec);
    // Cuts at a line feed, inside a line and inside the word itself.
    const size_t atFeed = whole.find('\n', 5000) + 1;
    // The find gives the place of the E, so adding 2 leaves "ER" before the cut and "ROR" after
    // it. The word can only be found if the next scan starts again at the beginning of its line.
    const size_t inWord = whole.find("ERROR", atFeed + 100) + 2;
    const size_t cuts[] = {atFeed, inWord, inWord + 3001, whole.size()};
    // The cuts have to rise, since each appended piece is cut - written bytes long and that
    // difference is unsigned.
    ASSERT_LT(inWord + 3001, whole.size());
    std::vector<MatchedLine> got;
    int64_t resumeOffset = 0, resumeLine = 1;
    size_t written = 0;
    for (const size_t cut : cuts) {
        Append(path, whole.substr(written, cut - written));
        written = cut;
        const int fd = Open(path);
        // The open line is left out here. Were it reported, a line whose word was already complete
        // would come once from this scan and once more from the next.
        const auto part = Scan(pattern, {fd, resumeOffset, int64_t(cut), resumeLine}, Options(2, 997, true, true));
        // Only what was appended (and the line left open) is read again.
        EXPECT_TRUE(part.lines.empty() || part.lines.front().offset >= resumeOffset);
        got.insert(got.end(), part.lines.begin(), part.lines.end());
        resumeOffset = part.summary.resumeOffset;
        resumeLine = part.summary.resumeLine;
        // The search starts at the last byte written. For the first cut that byte is the feed
        // itself, so the scan resumes exactly at the cut; for a cut inside a line it resumes after
        // the feed before that line.
        const size_t lastFeed = whole.rfind('\n', cut - 1);
        EXPECT_EQ(resumeOffset, int64_t(lastFeed + 1));
        EXPECT_EQ(resumeLine, 1 + std::count(whole.begin(), whole.begin() + resumeOffset, '\n'));
    }
    // A line lost or reported twice at any of the cuts would make the joined parts differ from one
    // pass over the whole text.
    EXPECT_EQ(got, ReferenceMatches(whole, spec));
}

TEST_F(FilterScan, AnOpenLastLineIsReportedAndScannedAgainOnResume) {
    const std::string text = "ERROR one\ninfo\nERROR op";
    const int fd = Open(Write("open.log", text));
    const auto pattern = MustCompile({"ERROR", true, false});
    // Blocks of 4 bytes are asked for, fewer than the five letters of the word, so no single block
    // of that size can hold a match.
    const auto got = Scan(pattern, {fd, 0, int64_t(text.size()), 1}, Options(1, 4, true, false));
    EXPECT_EQ(got.lines, (std::vector<MatchedLine>{{1, 0, 9}, {3, 15, 8}}));
    // Nine bytes and a feed, then four bytes and a feed, put the open line at 15. The resume point
    // stays at its start although the line was reported, so a caller that resumes here gets it
    // again.
    EXPECT_EQ(got.summary.resumeOffset, 15);
    EXPECT_EQ(got.summary.resumeLine, 3);
}

TEST_F(FilterScan, ARangeInTheMiddleNumbersFromTheLineItIsGiven) {
    const std::string text = GenerateLog(3, 500, true);
    const int fd = Open(Write("mid.log", text));
    // Both ends are set just past a feed, so the range holds whole lines only and the resume
    // offset checked below is the range's end.
    const int64_t begin = int64_t(text.find('\n', text.size() / 3) + 1);
    const int64_t end = int64_t(text.find('\n', 2 * text.size() / 3) + 1);
    const int64_t firstLine = 1 + std::count(text.begin(), text.begin() + begin, '\n');
    const PatternSpec spec{"needle", false, true};
    const auto got = Scan(MustCompile(spec), {fd, begin, end, firstLine}, Options(3, 333, false, false));
    // The reference sees only the cut-out piece, so it is given firstLine and begin to turn its
    // numbers and offsets into those of the whole file.
    EXPECT_EQ(got.lines, ReferenceMatches(text.substr(size_t(begin), size_t(end - begin)), spec, firstLine, begin));
    EXPECT_TRUE(got.text.empty());  // texts not kept
    EXPECT_EQ(got.summary.resumeOffset, end);
}

TEST_F(FilterScan, StopsAtTheFirstBatchAfterCancelOrARefusal) {
    const std::string text = GenerateLog(5, 4000, true);
    const int fd = Open(Write("cancel.log", text));
    const auto pattern = MustCompile({"", true, false});  // a batch from every block
    const logscan::ScanRange range{fd, 0, int64_t(text.size()), 1};
    for (const bool byFlag : {true, false}) {
        std::atomic<bool> cancel{false};
        int batches = 0;
        const auto summary = logscan::ScanFile(pattern, range, Options(4, 512, true, false), cancel,
                                               [&](const logscan::ScanBatch&) {
                                                   ++batches;
                                                   if (byFlag) cancel = true;
                                                   // With byFlag the callback raises the flag but
                                                   // accepts the batch; without it the flag stays down
                                                   // and the false returned here is the only signal to
                                                   // stop. Either way, blocks that other threads have
                                                   // finished by then must not be delivered.
                                                   return byFlag;
                                               });
        EXPECT_EQ(batches, 1) << byFlag;
        EXPECT_TRUE(summary.cancelled);
    }
    // A flag that is up before the scan starts must stop it before the first batch.
    const std::atomic<bool> raised{true};
    int batches = 0;
    const auto summary = logscan::ScanFile(pattern, range, Options(4, 512, true, false), raised,
                                           [&](const logscan::ScanBatch&) { return ++batches, true; });
    EXPECT_EQ(batches, 0);
    EXPECT_TRUE(summary.cancelled);
}

TEST_F(FilterScan, AFileThatShrankEndsTheScanWithAReadError) {
    const std::string text = GenerateLog(9, 400, true);
    const std::string path = Write("shrink.log", text);
    const int fd = Open(path);
    // The file is cut to half after it was opened and the range below still uses the old size, so
    // the scan runs into the end of the file before the end of its range.
    ASSERT_EQ(truncate(path.c_str(), off_t(text.size() / 2)), 0);
    const auto got =
        Scan(MustCompile({"needle", true, false}), {fd, 0, int64_t(text.size()), 1}, Options(2, 1000, true, false));
    EXPECT_EQ(got.summary.readError, ENODATA);
    EXPECT_LT(got.summary.resumeOffset, int64_t(text.size()));
}

// A line too long to hold (here a hole of a sparse file, read as NULs)
// ends the scan with an error rather than growing a buffer to its size.
TEST_F(FilterScan, ALineLongerThanCanBeScannedEndsTheScanWithAnError) {
    const std::string head = "needle one\nneedle two\n";
    const std::string path = Write("hole.log", head);
    // The third line starts at byte 22 and runs at least 8 MiB past the limit. Truncating to a
    // larger size extends the file without writing those bytes.
    const int64_t size = int64_t(head.size() + logscan::kLongestScannedLine + (8 << 20));
    ASSERT_EQ(truncate(path.c_str(), off_t(size)), 0);
    Append(path, "needle after\n");
    const int fd = Open(path);
    const auto got = Scan(MustCompile({"needle", true, false}), {fd, 0, size + 13, 1}, Options(2, 1 << 20, true, false));
    EXPECT_EQ(got.summary.readError, EFBIG);
    EXPECT_LT(got.summary.resumeOffset, int64_t(head.size() + 1)) << "the scan ends before the long line";
}

}  // namespace
}  // namespace logscan_test
