// Compiling patterns and the match positions highlighting asks for.
#include <gtest/gtest.h>

#include "line_matcher.h"
#include "logscan_fixture.h"

namespace logscan_test {
namespace {

using logscan::ByteRange;
using logscan::PatternSpec;

TEST(PatternCompile, AnInvalidExpressionSaysWhatAndWhere) {
    const struct {
        std::string text;
        size_t offset;
    } cases[] = {{"ab(c", 4}, {"[z-a]", 3}, {"a{3,1}", 5}, {"x\\", 2}, {"(?<n>a)\\k<m>", 10}};
    for (const auto& [text, offset] : cases) {
        logscan::CompileError error;
        EXPECT_FALSE(logscan::Pattern::Compile({text, false, false}, error)) << text;
        EXPECT_FALSE(error.message.empty()) << text;
        EXPECT_EQ(error.offset, offset) << text << ": " << error.message;
    }
}

TEST(PatternCompile, LiteralTextNeedsNoEscapes) {
    logscan::CompileError error;
    const auto pattern = logscan::Pattern::Compile({"ab(c[", true, false}, error);
    ASSERT_TRUE(pattern) << error.message;
    logscan::LineMatcher matcher(pattern);
    EXPECT_TRUE(matcher.Matches("x ab(c[ y"));
    EXPECT_FALSE(matcher.Matches("abc"));
}

TEST(LineMatcher, FoldsUnicodeLettersWhenCaseIsIgnored) {
    for (const bool literal : {true, false}) {
        logscan::LineMatcher folded(MustCompile({"ВОШЁЛ", literal, true}));
        EXPECT_TRUE(folded.Matches("user вошёл в систему"));
        EXPECT_TRUE(folded.Matches("Вошёл"));
        EXPECT_FALSE(folded.Matches("вышел"));
        logscan::LineMatcher exact(MustCompile({"ВОШЁЛ", literal, false}));
        EXPECT_FALSE(exact.Matches("вошёл"));
    }
}

TEST(LineMatcher, RangesAreEveryNonEmptyMatchLeftToRight) {
    const struct {
        PatternSpec spec;
        std::string line;
        std::vector<ByteRange> ranges;
    } cases[] = {
        {{"ab", true, false}, "abab xab", {{0, 2}, {2, 4}, {6, 8}}},
        {{"aa", true, false}, "aaa", {{0, 2}}},                   // no overlaps
        {{"a*", false, false}, "baa", {{1, 3}}},                  // the empty matches are left out
        {{"x*|b", false, false}, "ab", {{1, 2}}},                 // a longer match where an empty one was
        {{"", true, false}, "abc", {}},
        {{"ё", false, true}, "ЁжЁ", {{0, 2}, {4, 6}}},            // bytes, not characters
        {{"c$", false, false}, "abc\r", {{2, 3}}},                // the CR of CR LF is not text
        {{"(?<=a)b", false, false}, "ab b", {{1, 2}}},
        {{"\\bid=\\d+", false, false}, "xid=1 id=22", {{6, 11}}},
    };
    std::vector<ByteRange> got;
    for (const auto& [spec, line, ranges] : cases) {
        logscan::LineMatcher matcher(MustCompile(spec));
        matcher.Ranges(line, got);
        EXPECT_EQ(got, ranges) << spec.text << " in " << line;
    }
}

TEST(LineMatcher, RangesAgreeWithPcreOnGeneratedLines) {
    const std::string text = GenerateLog(21, 300, true);
    const PatternSpec specs[] = {{"needle", true, true}, {"[a-z]+", false, false}, {"ВОШЁЛ", false, true}};
    std::vector<ByteRange> got;
    for (const PatternSpec& spec : specs) {
        logscan::LineMatcher matcher(MustCompile(spec));
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            std::string line = text.substr(start, end - start);
            start = end + 1;
            matcher.Ranges(line, got);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<ByteRange> expected;
            for (const auto& [begin, finish] : ReferenceRanges(line, spec)) expected.push_back({begin, finish});
            ASSERT_EQ(got, expected) << spec.text;
        }
    }
}

}  // namespace
}  // namespace logscan_test
