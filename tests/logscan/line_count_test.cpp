// Line numbers of matches: the count of line feeds before each position,
// against a byte-by-byte count, around the 64-byte steps of the walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "line_count.h"

namespace logscan_test {
namespace {

// Each text is given to a walker with a list of positions; the walker replaces every position with
// the number of feeds before it and returns the total for the text. FeedsBefore counts the same
// from the first byte each time, and ExpectCounts compares the two. Both walkers, LineFeedsBefore
// and LineFeedsBeforeBaseline, go through the same texts and lists.
int64_t FeedsBefore(const std::string& text, size_t at) { return std::count(text.begin(), text.begin() + at, '\n'); }

using Walker = int64_t (*)(const char*, size_t, std::span<int64_t>);

// The positions come by value because the walk overwrites them, and the expected counts must be
// taken before it runs.
void ExpectCounts(Walker walk, const std::string& text, std::vector<int64_t> positions) {
    std::vector<int64_t> expected;
    for (const int64_t at : positions) expected.push_back(FeedsBefore(text, size_t(at)));
    EXPECT_EQ(walk(text.data(), text.size(), positions), FeedsBefore(text, text.size()));
    EXPECT_EQ(positions, expected);
}

TEST(LineFeedsBefore, CountsTheFeedsBeforeEachPositionInOnePass) {
    std::mt19937 random(5);
    const auto feeds = [&](size_t size, unsigned percent) {
        std::string text(size, 'x');
        for (char& c : text) c = random() % 100 < percent ? '\n' : char('a' + random() % 26);
        return text;
    };
    const struct {
        const char* what;
        std::string text;
    } texts[] = {
        {"empty", ""},
        {"one feed", "\n"},
        {"63 bytes", feeds(63, 20)},
        {"64 bytes", feeds(64, 20)},
        {"65 bytes", feeds(65, 20)},
        {"every byte a feed", std::string(200, '\n')},
        {"no feed", std::string(300, 'a')},
        {"feeds at the step edges", [] {
             std::string t(256, 'a');
             for (const size_t at : {0, 63, 64, 127, 128, 191, 192, 255}) t[at] = '\n';
             return t;
         }()},
        {"a long text", feeds(10000, 3)},
    };
    for (const Walker walk : {Walker(logscan::LineFeedsBefore), Walker(logscan::LineFeedsBeforeBaseline)}) {
        for (const auto& [what, text] : texts) {
            SCOPED_TRACE(what);
            const int64_t size = int64_t(text.size());
            ExpectCounts(walk, text, {});
            // For the empty text this is position 0 twice, so equal positions have to work.
            ExpectCounts(walk, text, {0, size});
            std::vector<int64_t> every(size_t(size) + 1);
            for (int64_t at = 0; at <= size; ++at) every[size_t(at)] = at;
            ExpectCounts(walk, text, every);
            // Kept rising and inside the text: 63 bytes leave 0, 1, 62 and 63, and the empty text
            // leaves only 0.
            std::vector<int64_t> edges;
            for (const int64_t at : {int64_t(0), int64_t(1), int64_t(62), int64_t(63), int64_t(64), int64_t(65),
                                     int64_t(127), int64_t(128), int64_t(129), size - 1, size})
                if (at >= 0 && at <= size && (edges.empty() || at > edges.back())) edges.push_back(at);
            ExpectCounts(walk, text, edges);
        }
    }
}

}  // namespace
}  // namespace logscan_test
