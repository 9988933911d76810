// The filter as the viewer runs it: a job filling a spool on its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "filter_job.h"
#include "logscan_fixture.h"

namespace logscan_test {
namespace {

class FilterJob : public TempFiles {};

logscan::FilterRequest RequestFor(const std::string& path, std::shared_ptr<const logscan::Pattern> pattern) {
    logscan::FilterRequest request;
    request.path = path;
    request.pattern = std::move(pattern);
    return request;
}

std::string SpoolText(const logscan::ResultsSpool& spool) {
    std::ifstream in(spool.Path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rows the spool should hold for the matches, "LINE: text" with the
// number right-aligned in `width` (a wider one takes the room it needs).
std::vector<std::string> RowsOf(const std::string& file, const std::vector<logscan::MatchedLine>& lines,
                                unsigned width) {
    std::vector<std::string> rows;
    for (const logscan::MatchedLine& line : lines) {
        char number[32];
        std::snprintf(number, sizeof number, "%*lld: ", int(width), static_cast<long long>(line.number));
        rows.push_back(number + file.substr(size_t(line.offset), size_t(line.length)) + "\n");
    }
    return rows;
}

std::string Joined(const std::vector<std::string>& rows, size_t count) {
    std::string text;
    for (size_t k = 0; k < count; ++k) text += rows[k];
    return text;
}

// The longest run of first rows that fits in `cap` bytes.
size_t RowsThatFit(const std::vector<std::string>& rows, int64_t cap) {
    size_t count = 0;
    for (int64_t bytes = 0; count < rows.size() && bytes + int64_t(rows[count].size()) <= cap; ++count)
        bytes += int64_t(rows[count].size());
    return count;
}

TEST_F(FilterJob, FillsTheSpoolAndResumesOnAGrowingFile) {
    const std::string whole = GenerateLog(41, 2500, true);
    const size_t cut = whole.find('\n', whole.size() / 2) + 6;  // inside a line
    const std::string path = Write("job.log", whole.substr(0, cut));
    const logscan::PatternSpec spec{"warn", false, true};
    const auto pattern = MustCompile(spec);
    auto spool = logscan::ResultsSpool::Create(4);
    ASSERT_TRUE(spool);
    auto request = RequestFor(path, pattern);
    request.options.leavePartialLine = true;
    request.options.blockBytes = 4096;
    logscan::FilterStatus status;
    {
        logscan::FilterJob job(request, *spool);
        job.Wait();
        status = job.Poll();
    }
    ASSERT_TRUE(status.finished);
    EXPECT_EQ(status.error, 0);
    Append(path, whole.substr(cut));
    request.begin = status.summary.resumeOffset;
    request.firstLine = status.summary.resumeLine;
    logscan::FilterJob more(request, *spool);
    more.Wait();
    const auto last = more.Poll();
    EXPECT_TRUE(last.finished);
    EXPECT_EQ(last.done, last.total);
    EXPECT_EQ(last.total, int64_t(whole.size()) - request.begin);

    const auto expected = ReferenceMatches(whole, spec);
    ASSERT_EQ(last.rows, int64_t(expected.size()));
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(more.Row(int64_t(k)).line, expected[k].number);
        EXPECT_EQ(more.Row(int64_t(k)).offset, expected[k].offset);
    }
    EXPECT_EQ(SpoolText(*spool), Joined(RowsOf(whole, expected, 4), expected.size()));
}

// The workers number and lay out each block's rows in whatever order the
// blocks end; the spool must still hold the rows in file order, rows of
// lines that straddle blocks (some over 64 KB) whole, numbers too wide for
// the room laid out apart, and under a cap the first rows that fit.
TEST_F(FilterJob, RowsLaidOutByTheWorkersMatchThePlainScan) {
    const std::string text = GenerateLog(47, 3000, true);
    const std::string path = Write("rows.log", text);
    const struct {
        const char* what;
        logscan::PatternSpec spec;
        unsigned width;  // of the numbers' room
        int64_t cap;     // -1: none
    } cases[] = {
        {"every line", {"", true, false}, 4, -1},
        {"some lines", {"warn", false, true}, 4, -1},
        {"numbers wider than the room", {"", true, false}, 2, -1},
        {"a cap inside a block", {"", true, false}, 4, 50000},
        {"a cap and wide numbers", {"warn", false, true}, 1, 3000},
    };
    for (const auto& c : cases) {
        const auto expected = ReferenceMatches(text, c.spec);
        const auto rows = RowsOf(text, expected, c.width);
        const size_t fit = c.cap < 0 ? rows.size() : RowsThatFit(rows, c.cap);
        ASSERT_GT(fit, 0u) << c.what;
        for (const size_t blockBytes : {size_t(97), size_t(4096)}) {
            for (const unsigned threads : {1u, 3u, 8u}) {
                SCOPED_TRACE(std::string(c.what) + ", block " + std::to_string(blockBytes) + ", threads " +
                             std::to_string(threads));
                auto spool = c.cap < 0 ? logscan::ResultsSpool::Create(c.width)
                                       : logscan::ResultsSpool::Create(c.width, c.cap);
                ASSERT_TRUE(spool);
                auto request = RequestFor(path, MustCompile(c.spec));
                request.options.blockBytes = blockBytes;
                request.options.threads = threads;
                logscan::FilterJob job(request, *spool);
                job.Wait();
                const auto status = job.Poll();
                EXPECT_EQ(status.error, 0);
                EXPECT_EQ(status.spoolFull, fit < rows.size());
                ASSERT_EQ(status.rows, int64_t(fit));
                EXPECT_EQ(SpoolText(*spool), Joined(rows, fit));
                EXPECT_EQ(job.Row(int64_t(fit) - 1).line, expected[fit - 1].number);
            }
        }
    }
}

TEST_F(FilterJob, SaysWhenTheSpoolIsFullOrTheFileIsMissing) {
    const std::string text = GenerateLog(43, 800, true);
    const std::string path = Write("full.log", text);
    auto spool = logscan::ResultsSpool::Create(3, 2000);
    ASSERT_TRUE(spool);
    logscan::FilterJob job(RequestFor(path, MustCompile({"", true, false})), *spool);
    job.Wait();
    const auto status = job.Poll();
    EXPECT_TRUE(status.spoolFull);
    EXPECT_LE(spool->Bytes(), 2000);
    EXPECT_EQ(int64_t(SpoolText(*spool).size()), spool->Bytes());

    logscan::FilterJob missing(RequestFor(folder_ + "/absent.log", MustCompile({"x", true, false})), *spool);
    missing.Wait();
    EXPECT_EQ(missing.Poll().error, ENOENT);
}

// A scan stopped while workers are laying out later blocks leaves the rows
// of the batches taken, and nothing of the others.
TEST_F(FilterJob, AScanStoppedMidWayLeavesTheRowsOfTheBatchesTaken) {
    const std::string text = GenerateLog(49, 4000, true);
    const int fd = Open(Write("stop.log", text));
    const logscan::PatternSpec spec{"e", true, false};
    const auto rows = RowsOf(text, ReferenceMatches(text, spec), 4);
    for (const bool cancel : {false, true}) {
        auto spool = logscan::ResultsSpool::Create(4);
        ASSERT_TRUE(spool);
        logscan::ScanOptions options;
        options.blockBytes = 1000;
        options.threads = 6;
        spool->LayOutRowsOf(options);
        std::atomic<bool> cancelled{false};
        int batches = 0;
        const auto summary = logscan::ScanFile(
            MustCompile(spec), {fd, 0, int64_t(text.size()), 1}, options, cancelled,
            [&](const logscan::ScanBatch& batch) {
                EXPECT_TRUE(spool->Append(batch));
                if (++batches < 5) return true;
                cancelled = cancel;
                return cancel;
            });
        EXPECT_TRUE(summary.cancelled);
        ASSERT_TRUE(spool->Flush());
        EXPECT_EQ(batches, 5);
        ASSERT_LT(size_t(spool->Rows()), rows.size());
        EXPECT_EQ(SpoolText(*spool), Joined(rows, size_t(spool->Rows()))) << (cancel ? "cancelled" : "refused");
    }
}

TEST_F(FilterJob, CancelEndsTheJob) {
    const std::string text = GenerateLog(45, 5000, true);
    const std::string path = Write("cancel.log", text);
    auto spool = logscan::ResultsSpool::Create(4);
    ASSERT_TRUE(spool);
    auto request = RequestFor(path, MustCompile({"", true, false}));
    request.options.blockBytes = 256;
    logscan::FilterJob job(request, *spool);
    job.Cancel();
    job.Wait();
    const auto status = job.Poll();
    EXPECT_TRUE(status.finished);
    // However far it got, it stopped between blocks and the spool holds whole
    // rows: the first ones of the plain scan.
    EXPECT_EQ(status.rows, spool->Rows());
    const auto expected = ReferenceMatches(text, {"", true, false});
    ASSERT_LE(size_t(status.rows), expected.size());
    EXPECT_EQ(SpoolText(*spool), Joined(RowsOf(text, expected, 4), size_t(status.rows)));
    if (!status.summary.cancelled) {
        EXPECT_EQ(status.done, status.total);
    }
}

}  // namespace
}  // namespace logscan_test
