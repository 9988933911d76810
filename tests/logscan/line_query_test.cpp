// Combinations of patterns: parsing, and the lines they select against the
// per-line reference combined line by line.
#include <gtest/gtest.h>

#include <set>

#include "line_query.h"
#include "logscan_fixture.h"

namespace logscan_test {
namespace {

TEST(LineQuery, ErrorsSayWhereTheQueryWentWrong) {
    const struct {
        const char* query;
        size_t offset;
    } cases[] = {{"\"a\" and", 7}, {"\"a", 0}, {"(\"a\"", 4}, {"\"a\" \"b\"", 4}, {"\"a\" or \"b(\"", 10},
                 {"android", 0}, {"", 0}};
    for (const auto& [query, offset] : cases) {
        logscan::CompileError error;
        EXPECT_FALSE(logscan::LineQuery::Parse(query, false, false, error)) << query;
        EXPECT_FALSE(error.message.empty()) << query;
        EXPECT_EQ(error.offset, offset) << query << ": " << error.message;
    }
}

class LineQueryScan : public TempFiles {};

TEST_F(LineQueryScan, SelectsTheLinesTheOperatorsSay) {
    const std::string text = GenerateLog(51, 1500, false);
    const int fd = Open(Write("query.log", text));
    // The numbers of the lines each word's reference matches, and every line's number.
    const auto linesOf = [&](const char* word) {
        std::set<int64_t> numbers;
        for (const auto& line : ReferenceMatches(text, {word, true, true})) numbers.insert(line.number);
        return numbers;
    };
    const auto all = [&] {
        std::set<int64_t> numbers;
        for (const auto& line : ReferenceMatches(text, {"", true, false})) numbers.insert(line.number);
        return numbers;
    }();
    const auto needle = linesOf("needle"), error = linesOf("error"), warn = linesOf("warn"), key = linesOf("key"),
               info = linesOf("info");
    const struct {
        const char* query;
        std::function<bool(int64_t)> selects;
    } cases[] = {
        {"\"needle\" and not \"ERROR\"", [&](int64_t n) { return needle.count(n) && !error.count(n); }},
        {"\"WARN\" or (\"key\" AND \"info\")",
         [&](int64_t n) { return warn.count(n) || (key.count(n) && info.count(n)); }},
        {"not \"info\"", [&](int64_t n) { return !info.count(n); }},
        {"NOT \"key\" and not \"warn\" or \"needle\"",
         [&](int64_t n) { return (!key.count(n) && !warn.count(n)) || needle.count(n); }},
    };
    const std::atomic<bool> cancel{false};
    for (const auto& [query, selects] : cases) {
        logscan::CompileError compileError;
        const auto parsed = logscan::LineQuery::Parse(query, true, true, compileError);
        ASSERT_TRUE(parsed) << query << ": " << compileError.message;
        std::vector<int64_t> got;
        logscan::ScanOptions options;
        options.blockBytes = 777;
        options.threads = 3;
        logscan::ScanFile([&] { return parsed->NewFinder(); }, {fd, 0, int64_t(text.size()), 1}, options, cancel,
                          [&](const logscan::ScanBatch& batch) {
                              for (const auto& line : batch.lines) got.push_back(line.number);
                              return true;
                          });
        std::vector<int64_t> expected;
        for (const int64_t n : all)
            if (selects(n)) expected.push_back(n);
        EXPECT_EQ(got, expected) << query;
        EXPECT_FALSE(expected.empty()) << query;
    }
}

}  // namespace
}  // namespace logscan_test
