// Combinations of patterns: parsing, and the lines they select against the
// per-line reference combined line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "line_query.h"
#include "logscan_fixture.h"

namespace logscan_test {
namespace {

// Queries are parsed into a tree of patterns joined by AND, OR and NOT, and the tests look at that
// tree, at the place of a parse error and at the lines a scan selects. TreeOf walks the nodes from
// the root and writes them as text, so that one string shows both the patterns and their grouping.
// The scan test works out the expected lines without the parser, from sets of line numbers that
// ReferenceMatches gives for single words.
TEST(LineQuery, ErrorsSayWhereTheQueryWentWrong) {
    // A missing operand is reported where it should have stood, so "\"a\" and" gives 7, its
    // length. An error inside a pattern is moved to its place in the query: in "a OR b(" the
    // pattern starts at 5 and fails at its own offset 2, which gives 7.
    const struct {
        const char* query;
        size_t offset;
    } cases[] = {{"\"a\" and", 7}, {"\"a", 0}, {"(\"a\"", 4}, {"\"a\" \"b\"", 4}, {"\"a\" or \"b(\"", 10},
                 {"", 0}, {"error AND", 9}, {"AND error", 0}, {"a OR OR b", 5}, {"a AND NOT", 9},
                 {"a OR b(", 7}, {"(a OR b) c", 9}};
    for (const auto& [query, offset] : cases) {
        logscan::CompileError error;
        EXPECT_FALSE(logscan::LineQuery::Parse(query, false, false, error)) << query;
        EXPECT_FALSE(error.message.empty()) << query;
        EXPECT_EQ(error.offset, offset) << query << ": " << error.message;
    }
}

// The parentheses are put around every pair, needed or not, so that a wrong precedence shows as a
// different string.
std::string Infix(const std::string& left, std::string_view op, const std::string& right) {
    return std::string("(").append(left).append(op).append(right).append(")");
}

// The tree a query reads as: patterns by their text, operators around their operands.
std::string TreeOf(const logscan::LineQuery& query, int node) {
    // Nodes refer to each other by index: left and right into Nodes(), pattern into Patterns(). A
    // Not has its one operand in left.
    const auto& n = query.Nodes()[size_t(node)];
    using Kind = logscan::LineQuery::Node::Kind;
    switch (n.kind) {
        case Kind::Pattern: return "[" + query.Patterns()[size_t(n.pattern)]->Spec().text + "]";
        case Kind::Not: return std::string("not ").append(TreeOf(query, n.left));
        case Kind::And: return Infix(TreeOf(query, n.left), " and ", TreeOf(query, n.right));
        case Kind::Or: return Infix(TreeOf(query, n.left), " or ", TreeOf(query, n.right));
    }
    return "?";
}

TEST(LineQuery, PatternsRunUpToTheOperatorWordsInCapitals) {
    // NOT binds tighter than AND, and AND tighter than OR, so "a OR b AND c" groups b with c.
    // Spaces next to an operator are not part of a pattern: "took  OR" leaves "took". Beside
    // quoted patterns the operator words count in small letters too.
    const struct {
        const char* query;
        const char* tree;
    } cases[] = {
        {"error AND NOT timeout", "([error] and not [timeout])"},
        {"android", "[android]"},  // a word holding "and" is a pattern
        {"ERRORS AND WARNINGS", "([ERRORS] and [WARNINGS])"},
        {"error and not timeout", "[error and not timeout]"},  // small letters between bare patterns are text
        {"user=[0-9]+ took  OR id=(1|2)", "([user=[0-9]+ took] or [id=(1|2)])"},
        {"(a|b) AND c", "([(a|b)] and [c])"},  // parentheses without an operator are the pattern's
        {"(error OR warn) AND NOT retry", "(([error] or [warn]) and not [retry])"},
        {"x(a OR b)", "[x(a OR b)]"},
        {"a OR b AND c", "([a] or ([b] and [c]))"},
        {"NOT a AND b", "(not [a] and [b])"},
        {"NOT NOT a", "not not [a]"},
        {"\"a AND b\" OR c", "([a AND b] or [c])"},
        {"\"say \\\"hi\\\"\" AND x", "([say \"hi\"] and [x])"},
        {"\"error\" and not (\"retry\" or \"timeout\")", "([error] and not ([retry] or [timeout]))"},
        {"not (\"a\") Or \"b\"", "(not [a] or [b])"},
        {"a\\ AND b", "[a\\ AND b]"},  // an escaped space keeps the word in the pattern
    };
    for (const auto& [text, tree] : cases) {
        logscan::CompileError error;
        const auto query = logscan::LineQuery::Parse(text, false, false, error);
        ASSERT_TRUE(query) << text << ": " << error.message << " at " << error.offset;
        EXPECT_EQ(TreeOf(*query, query->Root()), tree) << text;
    }
}

// The filter's prompt: without an operator the text is one pattern as typed
// (spaces, quotes and all, and its own errors); with one, a query.
TEST(LineQuery, AFilterWithoutOperatorsIsItsTextAsOnePattern) {
    // A text that is a single quoted pattern loses its quotes, so "\"quoted\"" gives [quoted],
    // while "\"a\" \"b\"" keeps all of them.
    const struct {
        const char* text;
        const char* tree;  // empty: an error
        // Looked at only in rows with an empty tree. It is true once the text was read as a query,
        // so "error AND b(" has it set although the error lies in b's own pattern.
        bool inQuery;
    } cases[] = {
        {"user=[0-9]+ ", "[user=[0-9]+ ]", false},
        {"\"GET /index", "[\"GET /index]", false},
        {"\"a\" \"b\"", "[\"a\" \"b\"]", false},
        {"\"quoted\"", "[quoted]", false},
        {"error OR warn", "([error] or [warn])", false},
        {"a(", "", false},
        {"(error OR warn", "", false},  // no group: one pattern, whose parenthesis is open
        {"error AND", "", true},
        {"error AND b(", "", true},
    };
    for (const auto& [text, tree, inQuery] : cases) {
        logscan::CompileError error;
        const auto query = logscan::LineQuery::ParseFilter({text, false, false}, error);
        if (*tree == '\0') {
            EXPECT_FALSE(query) << text;
            EXPECT_FALSE(error.message.empty()) << text;
            EXPECT_EQ(error.inQuery, inQuery) << text << ": " << error.message;
            continue;
        }
        ASSERT_TRUE(query) << text << ": " << error.message;
        EXPECT_EQ(TreeOf(*query, query->Root()), tree) << text;
        // The rows that parse and combine all do so with OR, which is why looking for " or " in
        // the tree is enough. A row joined by AND or NOT alone would need another test here.
        EXPECT_EQ(query->Combines(), std::string(tree).find(" or ") != std::string::npos) << text;
    }
}

// Here timeout stands under one NOT and is left out, error stands under none, and retry and warn
// each stand under two, which cancel out. The names are sorted before the comparison, so their
// order is not checked.
TEST(LineQuery, TheHighlightedPatternsAreThoseNotUnderAnOddNumberOfNots) {
    logscan::CompileError error;
    const auto query =
        logscan::LineQuery::Parse("error AND NOT (timeout OR NOT retry) OR NOT NOT warn", false, false, error);
    ASSERT_TRUE(query) << error.message;
    std::vector<std::string> shown;
    for (const auto& pattern : query->Highlighted()) shown.push_back(pattern->Spec().text);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"error", "retry", "warn"}));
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
    // The empty pattern matches every line, which gives the full set that a NOT has to be taken
    // from.
    const auto all = [&] {
        std::set<int64_t> numbers;
        for (const auto& line : ReferenceMatches(text, {"", true, false})) numbers.insert(line.number);
        return numbers;
    }();
    const auto needle = linesOf("needle"), error = linesOf("error"), warn = linesOf("warn"), key = linesOf("key"),
               info = linesOf("info");
    // The last four rows repeat the combinations of the first four with bare words in place of
    // quoted ones, so both spellings must select the same lines.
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
        {"needle AND NOT ERROR", [&](int64_t n) { return needle.count(n) && !error.count(n); }},
        {"WARN OR (key AND info)", [&](int64_t n) { return warn.count(n) || (key.count(n) && info.count(n)); }},
        {"NOT key AND NOT warn OR needle",
         [&](int64_t n) { return (!key.count(n) && !warn.count(n)) || needle.count(n); }},
        {"NOT info", [&](int64_t n) { return !info.count(n); }},
    };
    const std::atomic<bool> cancel{false};
    for (const auto& [query, selects] : cases) {
        logscan::CompileError compileError;
        // Literal and folded, as in linesOf; otherwise "ERROR" in a query and the reference for
        // "error" would stand for different lines.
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
        // The set is walked in rising order, so the scan must also deliver its line numbers
        // rising, although three threads share the blocks.
        std::vector<int64_t> expected;
        for (const int64_t n : all)
            if (selects(n)) expected.push_back(n);
        EXPECT_EQ(got, expected) << query;
        // Without this, a query that selects nothing on either side would pass unnoticed.
        EXPECT_FALSE(expected.empty()) << query;
    }
}

}  // namespace
}  // namespace logscan_test
