// The probe search of case-sensitive literals against a line-by-line find,
// on texts made to meet its edges: matches at the buffer's ends and across
// its 32-byte steps, dense matches, an open last line, CR LF endings, and
// periodic text whose failing candidates hand the rest to Hyperscan.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "line_matcher.h"
#include "logscan_fixture.h"

namespace logscan_test {
namespace {

using Lines = std::vector<std::pair<size_t, size_t>>;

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

Lines Reference(const std::string& text, const std::string& literal) {
    Lines lines;
    for (size_t start = 0; start < text.size();) {
        const size_t feed = text.find('\n', start);
        const size_t end = feed == std::string::npos ? text.size() : feed;
        if (logscan::LineText(std::string_view(text).substr(start, end - start)).find(literal) != std::string::npos)
            lines.emplace_back(start, end);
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
    const struct {
        const char* what;
        std::string text;
        std::string literal;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logscan::LineMatcher matcher(MustCompile({c.literal, true, false}));
        Collect got;
        EXPECT_TRUE(matcher.MatchingLines(c.text, got));
        const Lines expected = Reference(c.text, c.literal);
        EXPECT_EQ(got.lines, expected);
        if (expected.size() < 2) continue;
        Collect stopped(2);  // a sink that has seen enough
        EXPECT_FALSE(matcher.MatchingLines(c.text, stopped));
        EXPECT_EQ(stopped.lines, Lines(expected.begin(), expected.begin() + 2));
    }
}

}  // namespace
}  // namespace logscan_test
