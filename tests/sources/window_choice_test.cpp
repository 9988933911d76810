// Choosing the control's window on a file too large for it, and when the
// view has come near enough to an edge to move it.
#include <gtest/gtest.h>

#include "sources/line_index.h"
#include "sources/window_choice.h"
#include "sparse_file.h"

namespace {

using namespace kvfd::sources;

constexpr uint64_t kMiB = uint64_t(1) << 20;

TEST(WindowChoice, AFileTheControlCanHoldIsShownWhole) {
    SparseFile file("small", 0);
    file.Write(0, NumberedLines(0, 100, 20));
    EXPECT_EQ(ChooseWindow(file.Fd(), nullptr, file.Size(), 1000), (WindowSpan{0, file.Size(), true}));
    EXPECT_EQ(ChooseWindow(file.Fd(), nullptr, kLargestWindow, 5), (WindowSpan{0, kLargestWindow, true}));
    EXPECT_EQ(ChooseWindow(file.Fd(), nullptr, file.Size(), 5, 100).length, 100u) << "a smaller span";
}

// A 64 MB file of 100-byte lines, a line of 20 MB from 8 MB on, one of 300 KB at 40 MB,
// and windows of 16 MB.
class WindowOnLines : public ::testing::Test {
protected:
    void SetUp() override {
        file.Write(0, NumberedLines(0, size_t(64 * kMiB / 100), 100));
        file.Write(40 * kMiB, std::string(300 * 1024, 'W') + "\n");
        file.Write(8 * kMiB - 10, std::string(20 * kMiB, 'P') + "\n");
    }
    SparseFile file{"lines", 0};
    static constexpr uint64_t kSpan = 16 * kMiB;
};

TEST_F(WindowOnLines, StartsOnALineStartAroundTheWantedPlaceWithOrWithoutTheIndex) {
    LineIndex index(file.Fd(), 2);
    ASSERT_EQ(index.Extend(), LineIndex::Update::Started);
    index.Wait();
    const LineIndex* ways[] = {nullptr, &index};
    for (const LineIndex* way : ways) {
        SCOPED_TRACE(way ? "index" : "read back");
        const auto startOfLineAt = [&](uint64_t offset) { return file.LineStart(file.LineOf(offset)); };
        struct Case {
            uint64_t wanted, start;
            bool toEnd;
        } cases[] = {
            {0, 0, false},
            {5 * kMiB, 0, false},                                       // near the start
            {36 * kMiB + 50, startOfLineAt(28 * kMiB + 50), false},     // centred on it
            {48 * kMiB + 150 * 1024, startOfLineAt(40 * kMiB), false},  // the long line's start is in reach
            {28 * kMiB + 100, 28 * kMiB - 9, false},  // out of reach: the next line start, before wanted
            // At the end: the first line start of the last span.
            {file.Size(), file.LineStart(file.LineOf(file.Size() - kSpan) + 1), true},
        };
        for (const Case& c : cases) {
            const WindowSpan w = ChooseWindow(file.Fd(), way, file.Size(), c.wanted, kSpan);
            EXPECT_EQ(w.start, c.start) << c.wanted;
            EXPECT_EQ(w.length, std::min(kSpan, file.Size() - w.start));
            EXPECT_EQ(w.toEnd, c.toEnd);
            EXPECT_LE(w.start, c.wanted);
            EXPECT_GE(w.start + w.length, std::min(c.wanted, file.Size()));
        }
        // Inside a line longer than the window: a piece of it around wanted.
        const uint64_t inside = 27 * kMiB;
        const WindowSpan piece = ChooseWindow(file.Fd(), way, file.Size(), inside, kSpan);
        EXPECT_EQ(piece.start, inside - kSpan / 2);
    }
}

TEST(WindowChoice, AViewNearAnEdgeThatTheFileGoesOnPastMovesTheWindow) {
    const WindowSpan middle{800, 800, false}, first{0, 800, false}, last{1600, 800, true};
    struct Case {
        WindowSpan window;
        uint64_t first, last;
        bool near;
    } cases[] = {
        {middle, 300, 400, false}, {middle, 50, 400, true},  {middle, 300, 750, true},
        {first, 0, 100, false},    {first, 300, 750, true},  {last, 300, 800, false},
        {last, 50, 100, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearWindowEdge(c.window, 2400, c.first, c.last), c.near)
            << c.window.start << " " << c.first << "-" << c.last;
}

}  // namespace
