// The viewer's own searches both ways against a reference built from the
// per-line matches, from many starting places.
#include <gtest/gtest.h>

#include "file_search.h"
#include "logscan_fixture.h"

namespace logscan_test {
namespace {

using logscan::PatternSpec;

// Each test writes a text to a temporary file, opens it and passes descriptor, size and starting
// offset to a forward or backward search. The offset splits the matches by where they start:
// forward takes the first at or after it, backward the last strictly before it, so a match
// starting exactly there belongs to forward alone. One compiled matcher serves all the searches
// for its pattern, in both directions.
class FileSearch : public TempFiles {};

TEST_F(FileSearch, ForwardAndBackwardFindTheNeighbouringMatches) {
    const std::string text = GenerateLog(31, 1200, false);
    const int fd = Open(Write("search.log", text));
    const int64_t size = int64_t(text.size());
    const std::atomic<bool> cancel{false};
    const PatternSpec specs[] = {{"needle", true, false}, {"ВОШЁЛ", true, true}, {"x.y", false, false},
                                 {"^k$", false, false}};
    for (const PatternSpec& spec : specs) {
        const auto hits = AllHits(text, spec);
        // Without a hit the loop below would only ever compare "not found" with "not found".
        ASSERT_FALSE(hits.empty()) << spec.text;
        logscan::LineMatcher matcher(MustCompile(spec));
        for (int64_t at = 0; at <= size; at += 997) {
            // Forward: the first hit starting at or after `at`; backward: the last one starting before it.
            const auto next = std::find_if(hits.begin(), hits.end(), [&](const Hit& h) { return h.offset >= at; });
            const auto after = logscan::FindForward(matcher, {fd, size, at}, cancel);
            ASSERT_EQ(after.found, next != hits.end()) << spec.text << " from " << at;
            if (after.found) {
                EXPECT_EQ(after.offset, next->offset) << spec.text << " from " << at;
                EXPECT_EQ(after.length, next->length);
                // For a match in the first line rfind gives npos, and adding 1 wraps it to 0, the
                // start of the file.
                EXPECT_EQ(after.lineStart, int64_t(text.rfind('\n', size_t(after.offset)) + 1));
            }
            const auto before = logscan::FindBackward(matcher, {fd, size, at}, cancel);
            // All hits before next start below the offset, so the expected one is its predecessor.
            // At offset 0 next is the first hit and nothing may be found.
            ASSERT_EQ(before.found, next != hits.begin()) << spec.text << " before " << at;
            if (before.found) {
                EXPECT_EQ(before.offset, std::prev(next)->offset) << spec.text << " before " << at;
            }
        }
    }
}

TEST_F(FileSearch, AMatchStartingInsideTheOffsetsLineCounts) {
    const std::string text = "abc needle needle\n";
    const int fd = Open(Write("line.log", text));
    const std::atomic<bool> cancel{false};
    logscan::LineMatcher matcher(MustCompile({"needle", true, false}));
    // The needles start at 4 and 11. Offset 5 is already past the first one's start, so forward
    // must give 11, while backward from 11 leaves out the match starting there and gives 4.
    EXPECT_EQ(logscan::FindForward(matcher, {fd, 18, 5}, cancel).offset, 11);
    EXPECT_EQ(logscan::FindBackward(matcher, {fd, 18, 11}, cancel).offset, 4);
    EXPECT_EQ(logscan::FindBackward(matcher, {fd, 18, 12}, cancel).offset, 11);  // reaches past the offset
}

TEST_F(FileSearch, BackwardOverRepeatedPrefixesFindsTheOneTrueMatch) {
    // Lines of 'a' and an 80-byte pattern a…ab: every position starts a near miss.
    std::string text;
    for (int k = 0; k < 3000; ++k) text += std::string(200, 'a') + "\n";
    const std::string pattern = std::string(79, 'a') + "b";
    // The b stands at index 200 of its line and the pattern has 79 bytes before it, so the match
    // starts at 200 - 79 = 121. The 3000 lines before it take 201 bytes each, which puts it at
    // 603121.
    const int64_t planted = int64_t(text.size()) + 121;
    text += std::string(200, 'a') + "b\n";
    for (int k = 0; k < 3000; ++k) text += std::string(200, 'a') + "\n";
    const int fd = Open(Write("aaa.log", text));
    const std::atomic<bool> cancel{false};
    logscan::LineMatcher matcher(MustCompile({pattern, true, false}));
    const auto found = logscan::FindBackward(matcher, {fd, int64_t(text.size()), int64_t(text.size())}, cancel);
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.offset, planted);
    // Starting from the match's own offset excludes it, and no other line holds a b.
    EXPECT_FALSE(logscan::FindBackward(matcher, {fd, int64_t(text.size()), planted}, cancel).found);
}

TEST_F(FileSearch, ARaisedFlagCancelsAndProgressCountsUp) {
    const std::string text = GenerateLog(3, 3000, true);
    const int fd = Open(Write("cancel.log", text));
    logscan::LineMatcher matcher(MustCompile({"zzz-absent", true, false}));
    // Raised before the search begins, so the outcome does not depend on thread timing.
    const std::atomic<bool> raised{true};
    EXPECT_TRUE(logscan::FindForward(matcher, {fd, int64_t(text.size()), 0}, raised).cancelled);
    EXPECT_TRUE(logscan::FindBackward(matcher, {fd, int64_t(text.size()), int64_t(text.size())}, raised).cancelled);
    const std::atomic<bool> calm{false};
    std::vector<int64_t> done;
    // The pattern is absent, so the search has to cover the whole file and its last report must
    // equal the total.
    const auto result = logscan::FindBackward(matcher, {fd, int64_t(text.size()), int64_t(text.size())}, calm,
                                              [&](int64_t bytes, int64_t total) {
                                                  EXPECT_EQ(total, int64_t(text.size()));
                                                  done.push_back(bytes);
                                              });
    EXPECT_FALSE(result.found);
    // Must stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(done.empty());
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), int64_t(text.size()));
}

}  // namespace
}  // namespace logscan_test
