// The filter as the viewer runs it: a job filling a spool on its own thread.
#include <gtest/gtest.h>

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
    std::string rows;
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(more.Row(int64_t(k)).line, expected[k].number);
        EXPECT_EQ(more.Row(int64_t(k)).offset, expected[k].offset);
        char number[32];
        std::snprintf(number, sizeof number, "%4lld: ", static_cast<long long>(expected[k].number));
        rows += number + whole.substr(size_t(expected[k].offset), size_t(expected[k].length)) + "\n";
    }
    EXPECT_EQ(SpoolText(*spool), rows);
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
    // However far it got, it stopped between blocks and the spool holds whole rows.
    EXPECT_EQ(status.rows, spool->Rows());
    if (!status.summary.cancelled) {
        EXPECT_EQ(status.done, status.total);
    }
}

}  // namespace
}  // namespace logscan_test
