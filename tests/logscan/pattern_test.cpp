// Compiling patterns and the match positions highlighting asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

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

// A pattern compiled for lines alone (the highlighting rules') has no
// database, and decides every line and range as the scanning pattern does.
TEST(PatternCompile, ForLinesAloneMatchesAsTheScanningPatternDoes) {
    const std::string text = GenerateLog(7, 400, false);
    PatternSpec latin1{"caf\xE9", true, true};
    latin1.latin1 = true;
    // Each engine the scanning pattern picks: a literal, a folded one, an
    // expression Hyperscan takes, one it cannot, a literal it confirms, the
    // empty pattern, a literal across lines; and Latin-1 text.
    const struct {
        PatternSpec spec;
        bool someLine;  // lines of the text match it
    } cases[] = {{{"needle", true, false}, true}, {{"NEEDLE", true, true}, true},
                 {{"\\b(?:ERROR|WARN)\\b", false, false}, true}, {{"(?<=a )b", false, false}, true},
                 {{"ВОШЁЛ", false, true}, true}, {{"a\rb", true, false}, false}, {{"", false, false}, true},
                 {{"x\ny", true, false}, false}, {{"^$", false, false}, true}, {latin1, false}};
    struct Lines final : logscan::LineSink {
        std::vector<std::pair<size_t, size_t>> found;
        bool Line(size_t start, size_t end) override { return found.emplace_back(start, end), true; }
    };
    std::vector<ByteRange> scanningRanges, lineRanges;
    for (const auto& [spec, someLine] : cases) {
        logscan::CompileError error;
        const auto forLines = logscan::Pattern::CompileForLines(spec, error);
        ASSERT_TRUE(forLines) << spec.text << ": " << error.message;
        EXPECT_EQ(forLines->Database(), nullptr) << spec.text;
        logscan::LineMatcher scanning(MustCompile(spec)), lines(forLines);
        Lines byScan, byLines;
        scanning.MatchingLines(text, byScan);
        lines.MatchingLines(text, byLines);
        EXPECT_EQ(byLines.found, byScan.found) << spec.text;
        EXPECT_EQ(!byLines.found.empty(), someLine) << spec.text;
        for (size_t start = 0; start < text.size();) {
            const size_t end = std::min(text.find('\n', start), text.size());
            const std::string_view line(text.data() + start, end - start);
            start = end + 1;
            ASSERT_EQ(lines.Matches(line), scanning.Matches(line)) << spec.text << " in " << line;
            scanning.Ranges(line, scanningRanges);
            lines.Ranges(line, lineRanges);
            ASSERT_EQ(lineRanges, scanningRanges) << spec.text << " in " << line;
        }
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

// Windows-1252 text read as Latin-1 bytes: é is one byte, it folds with É
// (not × with ÷), \w takes its letters; the lines a block scan picks (the
// bytes engine where it can decide) are the lines PCRE2 matches one by one.
TEST(LineMatcher, Latin1PatternsMatchBytesAndFoldTheirLetters) {
    const struct {
        const char* text;
        bool literal, ignoreCase;
        const char* line;
        bool matches;
    } cases[] = {
        {"caf\xE9", true, false, "le caf\xE9 cr\xE8me", true},
        {"caf\xE9", true, false, "LE CAF\xC9", false},
        {"caf\xE9", true, true, "LE CAF\xC9", true},
        {"CR\xC8ME", true, true, "le caf\xE9 cr\xE8me", true},
        {"\xD7", true, true, "a \xF7 b", false},
        {"caf[\xE8\xE9]$", false, false, "un caf\xE8", true},
        {"caf[\xE9]", false, false, "CAF\xC9", false},
        {"caf[\xE9]", false, true, "CAF\xC9", true},
        {"\xE9+t\xE9", false, true, "\xC9t\xE9", true},
        {"^\\w+$", false, false, "na\xEFve", true},
        {"\\bve", false, false, "na\xEFve", false},
        {"[\xE0-\xEF]x", false, false, "\xC9x", false},
        {"[\xE0-\xEF]x", false, true, "\xC9x", true},
        {"\xE9.t", false, false, "\xE9\xFFt", true},
    };
    for (const auto& c : cases) {
        PatternSpec spec{c.text, c.literal, c.ignoreCase};
        spec.latin1 = true;
        const auto pattern = MustCompile(spec);
        logscan::LineMatcher matcher(pattern);
        EXPECT_EQ(matcher.Matches(c.line), c.matches) << c.text << " in " << c.line;
        struct Count final : logscan::LineSink {
            int lines = 0;
            bool Line(size_t, size_t) override { return ++lines, true; }
        } picked;
        const std::string block = std::string("--\n") + c.line + "\n-- --\n";
        matcher.MatchingLines(block, picked);
        EXPECT_EQ(picked.lines, c.matches ? 1 : 0) << c.text << " in " << c.line;
    }
    // Where the bytes engine would read \w or a folded range otherwise, PCRE2 decides.
    for (const char* text : {"^\\w+$", "\\bve", "[\xE0-\xEF]x"}) {
        PatternSpec spec{text, false, true};
        spec.latin1 = true;
        EXPECT_EQ(MustCompile(spec)->Engine(), logscan::LineEngine::PerLine) << text;
    }
    PatternSpec folded{"caf\xE9", true, true};
    folded.latin1 = true;
    EXPECT_EQ(MustCompile(folded)->Engine(), logscan::LineEngine::Hyperscan);
}

TEST(LineMatcher, RangesAreEveryNonEmptyMatchLeftToRight) {
    const struct {
        std::string pattern;
        bool literal, ignoreCase;
        std::string line;
        std::vector<ByteRange> ranges;
    } cases[] = {
        {"ab", true, false, "abab xab", {{0, 2}, {2, 4}, {6, 8}}},
        {"aa", true, false, "aaa", {{0, 2}}},                   // no overlaps
        {"a*", false, false, "baa", {{1, 3}}},                  // the empty matches are left out
        {"x*|b", false, false, "ab", {{1, 2}}},                 // a longer match where an empty one was
        {"", true, false, "abc", {}},
        {"ё", false, true, "ЁжЁ", {{0, 2}, {4, 6}}},            // bytes, not characters
        {"c$", false, false, "abc\r", {{2, 3}}},                // the CR of CR LF is not text
        {"(?<=a)b", false, false, "ab b", {{1, 2}}},
        {"\\bid=\\d+", false, false, "xid=1 id=22", {{6, 11}}},
    };
    std::vector<ByteRange> got;
    for (const auto& c : cases) {
        logscan::LineMatcher matcher(MustCompile({c.pattern, c.literal, c.ignoreCase}));
        matcher.Ranges(c.line, got);
        EXPECT_EQ(got, c.ranges) << c.pattern << " in " << c.line;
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
