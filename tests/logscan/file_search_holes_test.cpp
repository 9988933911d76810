// The viewer's own searches over a file with holes: lines of NULs through a
// hole are stepped over when the pattern cannot match there, lines with text
// around a hole are read whole, and every search finds what it finds when
// the holes are read. The holes are given as the stretches written, so the
// file system needs no sparse files for this.
#include <gtest/gtest.h>

#include "file_search.h"
#include "logscan_fixture.h"

namespace logscan_test {
namespace {

using logscan::PatternSpec;

// A file of runs of lines at far apart offsets: holes cut into lines of NULs
// only, a line with text on both sides of a hole, and a hole at the end.
HoledText MakeHoledText() {
    constexpr int64_t kMiB = int64_t(1) << 20;
    HoledText t;
    t.Put(0, GenerateLog(5, 400, true) + "a needle here\n");
    t.Put(kMiB + 100, "\nfirst needle\nends in xxe");              // a line that runs into the hole
    t.Put(2 * kMiB + 7, "n yy needle\nneedle\n");                    // and out of it
    t.Put(3 * kMiB + 5, std::string("\n").append(GenerateLog(6, 300, true)).append("NEEDLE last\n"));
    t.text.resize(size_t(5 * kMiB), '\0');                           // a hole at the end, without a feed
    return t;
}

class FileSearchHoles : public TempFiles {};

TEST_F(FileSearchHoles, SearchesOverHolesFindWhatReadingThemFinds) {
    const HoledText t = MakeHoledText();
    const int fd = Open(Write("holes.log", t.text));
    const int64_t size = int64_t(t.text.size());
    const logscan::FileHoles holes(t.data, size);
    ASSERT_TRUE(holes.Any());
    const std::atomic<bool> cancel{false};
    const PatternSpec specs[] = {
        {"needle", true, false},     // literal: the NUL lines are stepped over
        {"NEEDLE", true, true},      // in any case
        {"e\\x00+n", false, false},  // across the hole of a line with text: that line is read whole
        {"needle$", false, false},
        {"^\\x00{8}", false, false}, // matches in a line of NULs: every hole is read
    };
    for (const PatternSpec& spec : specs) {
        const auto hits = AllHits(t.text, spec);
        ASSERT_FALSE(hits.empty()) << spec.text;
        logscan::LineMatcher matcher(MustCompile(spec));
        for (int64_t at = 0; at <= size; at += 196613) {
            const logscan::SearchPlace place{fd, size, at, &holes};
            const auto next = std::find_if(hits.begin(), hits.end(), [&](const Hit& h) { return h.offset >= at; });
            const auto after = logscan::FindForward(matcher, place, cancel);
            ASSERT_FALSE(after.readError);
            ASSERT_EQ(after.found, next != hits.end()) << spec.text << " from " << at;
            if (after.found) {
                EXPECT_EQ(after.offset, next->offset) << spec.text << " from " << at;
                EXPECT_EQ(after.length, next->length) << spec.text << " from " << at;
            }
            const auto before = logscan::FindBackward(matcher, place, cancel);
            ASSERT_FALSE(before.readError);
            ASSERT_EQ(before.found, next != hits.begin()) << spec.text << " before " << at;
            if (before.found) {
                EXPECT_EQ(before.offset, std::prev(next)->offset) << spec.text << " before " << at;
                EXPECT_EQ(before.length, std::prev(next)->length) << spec.text << " before " << at;
            }
        }
    }
}

TEST_F(FileSearchHoles, OnlyPatternsThatCannotMatchInNulsStepOverHoles) {
    const struct {
        PatternSpec spec;
        bool mayMatch;
    } cases[] = {
        {{"needle", true, false}, false},
        {{std::string("a\0b", 3), true, false}, true},  // literal holding a NUL
        {{"", true, false}, true},                      // every line
        {{"x.y", false, false}, false},                 // needs an x
        {{"[a-z]+|\\d", false, false}, false},          // no NUL in any match
        {{"^$", false, false}, false},                  // a hole's line is never empty
        {{".", false, false}, true},
        {{"\\x00{4000,5000}", false, false}, true},
        {{"[^a]+", false, true}, true},
    };
    for (const auto& c : cases) {
        logscan::LineMatcher matcher(MustCompile(c.spec));
        EXPECT_EQ(logscan::MayMatchNulLine(matcher), c.mayMatch) << c.spec.text;
    }
}

TEST_F(FileSearchHoles, HolesAreWhereNoStretchOfDataIs) {
    const logscan::FileHoles holes({{0, 10}, {20, 30}, {40, 45}}, 50);
    const struct {
        int64_t offset, holeFrom, dataStartBefore;
    } cases[] = {
        {0, 10, 0}, {5, 10, 0}, {10, 10, 0}, {15, 15, 15}, {20, 30, 20}, {25, 30, 20},
        {30, 30, 20}, {44, 45, 40}, {45, 45, 40}, {49, 49, 49}, {50, 50, 50},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(holes.HoleFrom(c.offset), c.holeFrom) << c.offset;
        EXPECT_EQ(holes.DataStartBefore(c.offset), c.dataStartBefore) << c.offset;
    }
    EXPECT_FALSE(logscan::FileHoles({{0, 50}}, 50).Any());
    EXPECT_TRUE(logscan::FileHoles({}, 50).Any());
}

}  // namespace
}  // namespace logscan_test
