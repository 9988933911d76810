// The search as a program sees it: FindString set on a control showing a
// file, the selection, the view and the events afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kv16/kernel.h"
#include "kv16/testing.h"
#include "kvhost/testing.h"
#include "search_session.h"

namespace searchtest {
namespace {

using input_session::LineStarts;
using input_session::NumberedLines;
using Events = std::vector<std::string>;
constexpr int32_t kChunk = 65534;

class RunSearchTest : public SearchSession {};

struct MatchCase {
    const char* label;
    std::string file;
    std::string pattern;
    int findCase;
    bool found;
    int32_t offset;
};

// The case rule reaches the scan through FindCase; a hit selects the match,
// a miss leaves the start and clears the length.
TEST_F(RunSearchTest, HitsAndMissesUnderFindCase) {
    const MatchCase cases[] = {
        {"folded WORLD", "Hello world", "WORLD", 0, true, 6},
        {"exact WORLD", "Hello world", "WORLD", 1, false, 0},
        {"a-diaeresis finds its capital", "ab\xC4", "\xE4", 0, true, 2},
        {"a-diaeresis finds itself", "ab\xE4", "\xE4", 0, true, 2},
        {"a-diaeresis exact skips the capital", "ab\xC4\xE4", "\xE4", 1, true, 3},
        {"sharp s has no capital", "\xFF\xDF", "\xDF", 0, true, 1},
        {"c-cedilla is no letter here", "\xC7", "\xE7", 0, false, 0},
        {"e-acute folds", "x\xC9", "\xE9", 0, true, 1},
        {"e-grave does not", "x\xC8", "\xE8", 0, false, 0},
        {"cut by the end of the file", "xxab", "abc", 0, false, 0},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.label);
        Show(c.file);
        Select(0, 1);
        ASSERT_TRUE(Find(c.pattern, c.findCase).Ok());
        if (c.found)
            EXPECT_EQ(Selection(), std::make_pair(c.offset, int32_t(c.pattern.size())));
        else
            EXPECT_EQ(Selection(), std::make_pair(0, 0));
        EXPECT_EQ(events_, (Events{"SearchRequest", "SearchComplete"}));
        control_->Destroy();
    }
}

// A search starts at SelStart itself, so moving one byte on finds the
// overlapping next occurrence; past the last one the length is cleared.
TEST_F(RunSearchTest, OverlappingMatchesFromSuccessiveStarts) {
    Show("aaaa");
    const std::pair<int32_t, int32_t> expected[] = {{0, 2}, {1, 2}, {2, 2}, {3, 0}};
    for (int32_t start = 0; start < 4; ++start) {
        Select(start, 1);
        ASSERT_TRUE(Find("aa").Ok());
        EXPECT_EQ(Selection(), expected[start]) << "from " << start;
    }
}

TEST_F(RunSearchTest, SettingTheSameTextAgainFindsTheSameMatch) {
    Show("one two one");
    ASSERT_TRUE(Find("one").Ok());
    Select(Number("SelStart") + 1);
    ASSERT_TRUE(Find("one").Ok());
    EXPECT_EQ(Selection(), std::make_pair(8, 3));
    ASSERT_TRUE(Find("one").Ok());
    EXPECT_EQ(Selection(), std::make_pair(8, 3));
}

// Chunks are read from line starts: a match that the first chunk cuts is
// found at its true offset from the next one, and so is one wholly beyond.
TEST_F(RunSearchTest, MatchesAcrossAndBeyondTheFirstChunk) {
    std::string file;
    while (file.size() < 3 * size_t(kChunk)) file += std::string(99, '.') + "\n";
    const size_t across = kChunk - 4, beyond = 2 * kChunk + 10;
    file.replace(across, 10, "NEEDLE-one");
    file.replace(beyond, 10, "NEEDLE-two");
    ASSERT_GT(file.find('\n', across), across + 10) << "the match must lie inside one line";
    Show(file);
    ASSERT_TRUE(Find("needle-one").Ok());
    EXPECT_EQ(Selection(), std::make_pair(int32_t(across), 10));
    ASSERT_TRUE(Find("needle-two").Ok());
    EXPECT_EQ(Selection(), std::make_pair(int32_t(beyond), 10));
}

// A stretch long enough for the worker threads gives the chunk rule's hits:
// the first one at or after the start, under either case rule, or none.
TEST_F(RunSearchTest, LongStretchesGiveTheFirstMatchInRange) {
    std::string file;
    while (file.size() < (size_t(20) << 20)) file += std::string(99, '.') + "\n";
    const size_t first = (size_t(17) << 20) + 3, second = (size_t(19) << 20) + 50;
    file.replace(first, 6, "NEEDLE");
    file.replace(second, 6, "needle");
    Show(file);
    ASSERT_TRUE(Find("needle").Ok());
    EXPECT_EQ(Selection(), std::make_pair(int32_t(first), 6));
    Select(int32_t(first) + 1);
    ASSERT_TRUE(Find("needle", 1).Ok());
    EXPECT_EQ(Selection(), std::make_pair(int32_t(second), 6));
    Select(0);
    ASSERT_TRUE(Find("absent").Ok());
    EXPECT_EQ(Selection(), std::make_pair(0, 0));
}

// Find Next through hits a couple of MB apart in a stretch long enough for
// workers: every read is the control's thread's, no worker is started.
TEST_F(RunSearchTest, NearHitsInALongStretchAreReadOnTheControlsThread) {
    std::string file;
    while (file.size() < (size_t(20) << 20)) file += std::string(99, '.') + "\n";
    const size_t hits[] = {1700000, 3400000};
    for (size_t at : hits) file.replace(at, 6, "needle");
    Show(file);
    struct Readers {
        std::mutex lock;
        std::set<std::thread::id> ids;
        static void Hook(HFILE, unsigned, void* user) {
            Readers& readers = *static_cast<Readers*>(user);
            const std::lock_guard<std::mutex> guard(readers.lock);
            readers.ids.insert(std::this_thread::get_id());
        }
    } readers;
    SetReadHook(&Readers::Hook, &readers);
    for (size_t at : hits) {
        ASSERT_TRUE(Find("needle", 1).Ok());
        EXPECT_EQ(Selection(), std::make_pair(int32_t(at), 6));
        Select(int32_t(at) + 1);
    }
    SetReadHook(nullptr, nullptr);
    EXPECT_EQ(readers.ids, std::set<std::thread::id>{std::this_thread::get_id()});
}

// A line longer than a chunk still gets scanned to its end, once.
TEST_F(RunSearchTest, MatchDeepInsideALineLongerThanAChunk) {
    std::string file = std::string(size_t(kChunk) * 2 + 500, 'x') + "\nend\n";
    file.replace(size_t(kChunk) + 3, 3, "abc");
    file.replace(size_t(kChunk) * 2 - 1, 3, "XYZ");
    Show(file);
    ASSERT_TRUE(Find("abc").Ok());
    EXPECT_EQ(Number("SelStart"), kChunk + 3);
    ASSERT_TRUE(Find("xyz").Ok());
    EXPECT_EQ(Number("SelStart"), 2 * kChunk - 1);
    ASSERT_TRUE(Find("end").Ok());
    EXPECT_EQ(Number("SelStart"), 2 * kChunk + 501);
}

// The range starts at MinLine: a start before it moves there and loses its
// length, while LineNumber keeps the line the search was asked from.
TEST_F(RunSearchTest, StartBeforeMinLineMovesToIt) {
    const std::string file = NumberedLines(12);
    const std::vector<int32_t> starts = LineStarts(file);
    Show(file);
    ASSERT_TRUE(Set("MinLine", 5).Ok());
    Select(starts[2] + 1, 3);
    ASSERT_TRUE(Find("line 3").Ok());
    EXPECT_EQ(Selection(), std::make_pair(starts[5], 0));
    EXPECT_EQ(Number("LineNumber"), 2);

    Select(starts[2] + 1, 3);
    ASSERT_TRUE(Find("line").Ok());
    EXPECT_EQ(Selection(), std::make_pair(starts[5], 4));
    EXPECT_EQ(Number("LineNumber"), 2);
}

// FindLimit is the start of the line after MaxLine: a candidate may start
// there, not later. Its stored value is never consulted.
TEST_F(RunSearchTest, MaxLineSetsTheLimit) {
    const std::string file = NumberedLines(20);
    const std::vector<int32_t> starts = LineStarts(file);
    Show(file);
    ASSERT_TRUE(Set("MaxLine", 10).Ok());
    ASSERT_TRUE(Set("FindLimit", 3).Ok());
    ASSERT_TRUE(Find("line 11").Ok());
    EXPECT_EQ(Selection(), std::make_pair(starts[11], 7));
    EXPECT_EQ(Number("FindLimit"), starts[11]);
    Select(0);
    ASSERT_TRUE(Find("line 12").Ok());
    EXPECT_EQ(Selection(), std::make_pair(0, 0));

    ASSERT_TRUE(Set("MaxLine", 0).Ok());
    ASSERT_TRUE(Find("line 12").Ok());
    EXPECT_EQ(Selection(), std::make_pair(starts[12], 7));
    EXPECT_EQ(Number("FindLimit"), int32_t(file.size()));
}

struct PlacementCase {
    const char* label;
    int rows;
    int minLine;
    int matchLine;
    int32_t top;
};

// The match line goes to the middle of the view, never above MinLine.
TEST_F(RunSearchTest, HitPlacement) {
    const PlacementCase cases[] = {
        {"near the top, raised to MinLine", 20, 1, 3, 1},
        {"middle of the view", 20, 1, 40, 30},
        {"odd row count drops the half", 7, 1, 40, 37},
        {"raised to a higher MinLine", 20, 35, 40, 35},
    };
    const std::string file = NumberedLines(60);
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.label);
        Show(file, c.rows);
        ASSERT_TRUE(Set("MinLine", c.minLine).Ok());
        ASSERT_TRUE(Find("line " + std::to_string(c.matchLine) + ".").Ok());
        EXPECT_EQ(Number("SelStart"), LineStarts(file)[size_t(c.matchLine)]);
        EXPECT_EQ(Number("TopLineNumber"), c.top);
        EXPECT_EQ(Record().BufferTopLine, c.top);
        EXPECT_EQ(Record().RevealSelection, -1);
        Host().Pump();
        EXPECT_EQ(Record().RevealSelection, 0) << "the paint consumes the reveal request";
        control_->Destroy();
    }
}

// A control too low for one row has VisibleLines 0: the match line itself
// becomes the top line.
TEST_F(RunSearchTest, NoVisibleRowsPutsTheMatchLineOnTop) {
    const std::string file = NumberedLines(30);
    kvhost::PropError err;
    control_ = form_->CreateControl("Low", 10, 10, 300, 12, {}, &err);
    ASSERT_TRUE(err.Ok()) << err.text;
    ASSERT_TRUE(Set("FileName", WriteFile(file)).Ok());
    Host().Pump();
    ASSERT_LE(Record().VisibleLines, 0);
    ASSERT_TRUE(Find("line 25").Ok());
    EXPECT_EQ(Number("TopLineNumber"), 25);
}

TEST_F(RunSearchTest, EmptyFileFiresBothEvents) {
    Show("");
    ASSERT_TRUE(Find("x").Ok());
    EXPECT_EQ(events_, (Events{"SearchRequest", "SearchComplete"}));
    EXPECT_EQ(Selection(), std::make_pair(0, 0));
}

TEST_F(RunSearchTest, WithoutAFileNothingHappens) {
    kvhost::PropError err;
    control_ = form_->CreateControl("NoFile", 10, 10, 300, 100, {}, &err);
    ASSERT_TRUE(err.Ok());
    control_->OnEvent([this](kvhost::Control&, const std::string& name) { events_.push_back(name); });
    EXPECT_TRUE(Find("x").Ok());
    EXPECT_TRUE(events_.empty());
}

// An empty pattern asks the program (SearchRequest) and stops there.
TEST_F(RunSearchTest, EmptyPatternEndsAfterTheRequest) {
    Show("abc abc");
    Select(1, 2);
    ASSERT_TRUE(Find("").Ok());
    EXPECT_EQ(events_, (Events{"SearchRequest"}));
    EXPECT_EQ(Selection(), std::make_pair(1, 2));
}

// What the SearchRequest handler changes is what the search uses.
TEST_F(RunSearchTest, RequestHandlerMayMoveTheStart) {
    Show("aXbXc");
    Select(3);
    control_->OnEvent([](kvhost::Control& c, const std::string& name) {
        if (name == "SearchRequest") c.Set("SelStart", 0);
    });
    ASSERT_TRUE(Find("x").Ok());
    EXPECT_EQ(Selection(), std::make_pair(1, 1));
}

// A handler that closes the file leaves nothing to scan; the search still
// completes instead of reading a line index that is gone.
TEST_F(RunSearchTest, RequestHandlerClosingTheFile) {
    Show("abc\nabc\n");
    Select(1, 1);
    control_->OnEvent([](kvhost::Control& c, const std::string& name) {
        if (name == "SearchRequest") c.Set("FileName", "");
    });
    ASSERT_TRUE(Find("abc").Ok());
    EXPECT_EQ(events_, (Events{"SearchRequest", "SearchComplete"}));
    EXPECT_EQ(Number("SelLength"), 0);
}

// Without its buffer the search reports 7 and changes nothing. The host's
// own allocations come first, so each allocation of the set is failed in
// turn; only the search's failure leaves the text stored and no event.
TEST_F(RunSearchTest, NoSearchBufferIsError7) {
    Show("abc abc");
    ASSERT_TRUE(Set("FindCase", 0).Ok());
    bool searchFailed = false;
    for (unsigned nth = 1; nth <= 12 && !searchFailed; ++nth) {
        Select(4, 1);
        const std::string pattern = std::string("b").append(std::to_string(nth));
        events_.clear();
        FaultFailAllocation(nth);
        const kvhost::PropError err = Set("FindString", pattern);
        FaultReset();
        if (err.number != ERR_OUT_OF_MEMORY || Text("FindString") != pattern) continue;
        searchFailed = true;
        EXPECT_TRUE(events_.empty());
        EXPECT_EQ(Selection(), std::make_pair(4, 1));
    }
    EXPECT_TRUE(searchFailed);
    ASSERT_TRUE(Find("abc").Ok());
    EXPECT_EQ(Selection(), std::make_pair(4, 3)) << "the next search runs normally";
}

// A failed read is no "not found": the change reports error 57, no hit is
// shown (a previous selection loses its length, as after a miss), the
// search still completes, and the next one runs normally.
TEST_F(RunSearchTest, AFailedReadIsADeviceError) {
    std::string content(3 * kChunk, 'x');
    content.replace(size_t(2 * kChunk + 10), 6, "needle");
    for (unsigned failing : {1u, 2u, 3u}) {
        SCOPED_TRACE(failing);
        Show(content);
        Select(5, 2);
        events_.clear();
        FaultFailRead(failing);
        const kvhost::PropError err = Find("needle");
        FaultReset();
        EXPECT_EQ(err.number, ERR_DEVICE_IO);
        EXPECT_EQ(err.text, "Device I/O error");
        EXPECT_EQ(Selection(), std::make_pair(5, 0));
        EXPECT_EQ(events_, (Events{"SearchRequest", "SearchComplete"}));
    }
    ASSERT_TRUE(Find("needle").Ok());
    EXPECT_EQ(Selection(), std::make_pair(2 * kChunk + 10, 6));
}

TEST_F(RunSearchTest, SearchReleasesItsBuffer) {
    Show("abc abc");
    ASSERT_TRUE(Find("abc").Ok());
    const size_t before = GlobalLiveBlocks();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Find(i % 2 ? "abc" : "zzz").Ok());
    EXPECT_EQ(GlobalLiveBlocks(), before);
}

}  // namespace
}  // namespace searchtest
