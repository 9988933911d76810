// The probe search of case-sensitive literals (and regular expressions of
// plain text and '|') against a line-by-line find,
// on texts made to meet its edges: matches at the buffer's ends and across
// its 32-byte steps, dense matches, an open last line, CR LF endings, and
// periodic text whose failing candidates hand the rest to Hyperscan.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "line_matcher.h"
#include "literal_lines.h"
#include "logscan_fixture.h"

namespace logscan_test {
namespace {

using Lines = std::vector<std::pair<size_t, size_t>>;

// Gathers the lines reported to it and returns false on the one that brings the count to
// stopAfter: with 2, the first call returns true and the second false. The default of SIZE_MAX
// lets a whole text through.
class Collect final : public logscan::LineSink {
public:
    explicit Collect(size_t stopAfter = SIZE_MAX) : stopAfter_(stopAfter) {}
    bool Line(size_t start, size_t end) override {
        lines.emplace_back(start, end);
        return lines.size() < stopAfter_;
    }
    Lines lines;

private:
    size_t stopAfter_;
};

// The lines holding one of the alternatives.
Lines Reference(const std::string& text, const std::vector<std::string>& literals) {
    Lines lines;
    for (size_t start = 0; start < text.size();) {
        const size_t feed = text.find('\n', start);
        const size_t end = feed == std::string::npos ? text.size() : feed;
        // The search runs on what LineText leaves of the line, while the recorded pair still ends
        // at the feed or at the end of the text, so a CR before the feed stays inside the range.
        const std::string_view line = logscan::LineText(std::string_view(text).substr(start, end - start));
        if (std::any_of(literals.begin(), literals.end(),
                        [&](const std::string& literal) { return line.find(literal) != std::string::npos; }))
            lines.emplace_back(start, end);
        // Steps over the feed. After an open last line start becomes text.size() + 1 and the loop
        // ends; a text that closes with a feed adds no empty line after it.
        start = end + 1;
    }
    return lines;
}

std::string Repeat(const std::string& piece, size_t times) {
    std::string text;
    for (size_t k = 0; k < times; ++k) text += piece;
    return text;
}

TEST(LiteralLines, FindTheLinesALineByLineFindFinds) {
    const std::string log = GenerateLog(51, 400, false);
    // A row fills either literal or alternatives, and an empty alternatives list is what marks a
    // literal. In the step-edge row a line takes 36 bytes, so needle starts at 29, 65, 101 and so
    // on, 4 bytes further into a 32-byte step each time. The first one, on bytes 29 to 34, crosses
    // the edge at 32, and so does every eighth line after it.
    const struct {
        const char* what;
        std::string text;
        std::string literal;
        std::vector<std::string> alternatives = {};  // a regular expression of them, '|' between
    } cases[] = {
        {"two bytes, dense", Repeat("xab\nab\n\nzzab", 40), "ab"},
        {"at the very start and end, open last line", "timeout x\n" + Repeat("y", 70) + "\ntimeout", "timeout"},
        {"across step edges", Repeat(std::string(29, '.') + "needle\n", 30), "needle"},
        {"before a CR LF", Repeat("end\r\nmid end x\r\n", 20), "end"},
        {"32 and 33 bytes", Repeat(std::string(40, 'q') + "\n" + std::string(33, 'q') + "\n", 9), std::string(33, 'q')},
        {"64 bytes", Repeat(std::string(64, 'r') + "\nr\n", 5), std::string(64, 'r')},
        {"65 bytes (Hyperscan alone)", Repeat(std::string(65, 'r') + "\nr\n", 5), std::string(65, 'r')},
        {"a generated log", log, "worker"},
        {"a word of the log", log, "e"},
        {"periodic text, every candidate failing", Repeat(std::string(300, 'a') + "\n", 200) + "xaabax\n" +
                                                       Repeat("aaaaaaaaaaaaaaaaaaaaaaaa\n", 100) + "aaba",
         "aaba"},
        {"matches, failing candidates, matches",
         Repeat("aaba\n", 50) + Repeat(std::string(300, 'a') + "\n", 100) + Repeat("xaabax\n", 5), "aaba"},
        {"failing candidates, then matches", Repeat(std::string(5000, 'a') + "aaba" + std::string(90, 'a') + "\n", 8),
         "aaba"},
        {"a regular expression of plain text", log, "", {"worker"}},
        {"two alternatives of different lengths", log, "", {"ERROR", "WARN"}},
        {"four, one inside another's line", Repeat("xx ERRORWARN yy\nab\n" + std::string(40, 'k') + "end\n", 30), "",
         {"ab", "WARN", "ERROR", "kend"}},
        {"alternatives failing in periodic text", Repeat(std::string(400, 'a') + "\n", 100) + "aaca\n", "",
         {"aaba", "aaca"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string regex;
        // The regex is still empty at the first part, so no bar leads it: ERROR and WARN give
        // ERROR|WARN.
        for (const std::string& part : c.alternatives) regex += (regex.empty() ? "" : "|") + part;
        logscan::LineMatcher matcher(
            MustCompile(c.alternatives.empty() ? logscan::PatternSpec{c.literal, true, false}
                                               : logscan::PatternSpec{regex, false, false}));
        Collect got;
        EXPECT_TRUE(matcher.MatchingLines(c.text, got));
        const Lines expected = Reference(c.text, c.alternatives.empty() ? std::vector{c.literal} : c.alternatives);
        EXPECT_EQ(got.lines, expected);
        // A sink that stops at its second line needs two matches to refuse one, and begin() + 2
        // below needs them to exist.
        if (expected.size() < 2) continue;
        Collect stopped(2);  // a sink that has seen enough
        // The refusal must come back as false even when the refused line is the last match, as in
        // the row with timeout at the very start and end, which has just two matching lines.
        EXPECT_FALSE(matcher.MatchingLines(c.text, stopped));
        // Nothing may reach the sink after its refusal, so it holds exactly the first two expected
        // lines.
        EXPECT_EQ(stopped.lines, Lines(expected.begin(), expected.begin() + 2));
    }
}

TEST(LiteralLines, TakeOnlyPatternsThatArePlainText) {
    using Literals = std::vector<std::string>;
    // The rows sit on both sides of each limit: four alternatives are taken and five are not, 64
    // bytes are taken and 65 are not.
    const struct {
        std::string pattern;
        bool literal, ignoreCase;
        Literals literals;  // empty: left to the other engines
    } cases[] = {
        {"timeout", true, false, {"timeout"}},
        {"a.b|c", true, false, {"a.b|c"}},  // literal text: its bytes
        {"timeout", false, false, {"timeout"}},
        {"ERROR|WARN", false, false, {"ERROR", "WARN"}},
        {"ab|cd|ef|gh", false, false, {"ab", "cd", "ef", "gh"}},
        {"ab|cd|ef|gh|ij", false, false, {}},  // too many
        {"timeout", true, true, {}},            // folded
        {"a.c", false, false, {}},
        {"a\\|b", false, false, {}},
        {"(ab)", false, false, {}},
        {"ab|", false, false, {}},  // an empty alternative matches every line
        {"x", true, false, {}},     // one byte
        {std::string(65, 'x'), true, false, {}},
        {std::string(64, 'x'), true, false, {std::string(64, 'x')}},
        {"ab\rc", true, false, {}},
    };
#if defined(__x86_64__)
    // ProbeLiterals is expected to give literals only where the processor has both AVX2 and BMI.
    // Elsewhere each row expects an empty list, so the test still runs and checks that nothing is
    // taken.
    const bool probes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
#else
    const bool probes = false;
#endif
    for (const auto& c : cases) {
        const logscan::PatternSpec spec{c.pattern, c.literal, c.ignoreCase};
        EXPECT_EQ(logscan::ProbeLiterals(spec), probes ? c.literals : Literals{}) << c.pattern;
    }
}

}  // namespace
}  // namespace logscan_test
