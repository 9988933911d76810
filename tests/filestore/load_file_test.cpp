// Loading a file: totals, line index, view, scroll ranges and events.
#include <algorithm>

#include "loaded_control.h"
#include "kv16/testing.h"

using namespace filestoretest;

namespace {

// The table is the whole expected block: filler, one start per line, then the byte total, which
// makes line feeds + 3 entries. The longest line counts its line feed and ignores an unended last
// line, so "abc" gives 0 and "abc\n" gives 4.
struct ContentCase {
    const char* name;
    std::string bytes;
    LONG totalLines;
    std::vector<LONG> table;
    int longestLine;
};

class LoadContent : public LoadedControl, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(LoadContent, IndexesTheLines) {
    const ContentCase& c = GetParam();
    ASSERT_EQ(Load(c.bytes), 0);
    EXPECT_EQ(Record().TotalLines, c.totalLines);
    EXPECT_EQ(Record().TotalBytes, LONG(c.bytes.size()));
    EXPECT_EQ(Table(), c.table);
    EXPECT_EQ(Record().TopLineNumber, c.totalLines == 0 ? 0 : 1);
    EXPECT_EQ(Record().MinLine, 1);
    EXPECT_EQ(Record().MaxLine, 0);
    EXPECT_EQ(Record().LastLine, c.totalLines);
    EXPECT_EQ(LONG(Record().ShownTopLine), -1);
    EXPECT_EQ(Record().BufferTopLine, Record().TopLineNumber);
    EXPECT_EQ(Range(SB_HORZ), std::make_pair(0, c.longestLine));
    EXPECT_EQ(Range(SB_VERT), std::make_pair(1, int(c.totalLines)));
    EXPECT_EQ(host.events, (std::vector<std::string>{"event 9", "event 8"}));
    const auto* buffer = static_cast<const char*>(FarToNative(Record().ReadBuffer));
    // The explicit length keeps the comparison going past NUL bytes in the content.
    EXPECT_EQ(std::string(buffer, c.bytes.size()), c.bytes) << "the buffer holds the file from line 1";
}

// A lone CR does not end a line, so "a\rb\n" is one line of 4 bytes. The NUL case passes its
// length of 5 because a plain literal would be cut at the first NUL; its second line is the single
// NUL after the line feed.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadContent,
    ::testing::Values(ContentCase{"empty", "", 0, {0, 0, 0}, 0}, ContentCase{"abc", "abc", 1, {0, 0, 3}, 0},
                      ContentCase{"abcLF", "abc\n", 1, {0, 0, 4, 4}, 4},
                      ContentCase{"crlf", "a\r\nbb\r\n", 2, {0, 0, 3, 7, 7}, 4},
                      ContentCase{"twoLF", "\n\n", 2, {0, 0, 1, 2, 2}, 1},
                      ContentCase{"loneCR", "a\rb\nc", 2, {0, 0, 4, 5}, 4},
                      ContentCase{"nul", std::string("a\0b\n\0", 5), 2, {0, 0, 4, 5}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines of the given lengths (each including its line feed).
std::string Lines(LONG count, int length) {
    // The length must be at least 1, which gives a bare line feed; 0 would wrap to a huge size.
    std::string line(size_t(length - 1), 'x');
    line += '\n';
    std::string all;
    all.reserve(size_t(count) * size_t(length));
    for (LONG i = 0; i < count; ++i) all += line;
    return all;
}

struct ReadCounter {
    unsigned reads = 0;
    static void Hook(HFILE, unsigned, void* user) { ++static_cast<ReadCounter*>(user)->reads; }
};

// The read counts fit a pass that takes 65534 bytes at a time and stops at the first read that
// comes back short. 65533 bytes end in one read, while 65534 fill a chunk exactly and need a
// second, empty read to find the end.
struct SizeCase {
    DWORD bytes;
    unsigned readsPerPass;
};

class LoadSize : public LoadedControl, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(LoadSize, ReadsWholeChunksAndCountsTheSame) {
    const auto [bytes, readsPerPass] = GetParam();
    std::string content(bytes, 'y');
    for (DWORD i = 99; i < bytes; i += 100) content[i] = '\n';
    ReadCounter counter;
    SetReadHook(&ReadCounter::Hook, &counter);
    ASSERT_EQ(Load(content), 0);
    // The hook holds a pointer to the local counter, so it is removed before the checks; by then
    // the count is complete.
    SetReadHook(nullptr, nullptr);
    EXPECT_EQ(counter.reads, 2 * readsPerPass + 1) << "two passes and the first fill of the buffer";
    EXPECT_EQ(Record().TotalBytes, LONG(bytes));
    const LONG lineFeeds = LONG(std::count(content.begin(), content.end(), '\n'));
    // Bytes after the last line feed form one more line: 65533 bytes hold 655 line feeds and 33
    // bytes more, so 656 lines.
    EXPECT_EQ(Record().TotalLines, lineFeeds + (content.back() == '\n' ? 0 : 1));
    ExpectConsistentTable();
    const std::vector<LONG> t = Table();
    // The loop runs one entry past the line feeds to include the start of that unended line, 65500
    // in the same example.
    for (LONG k = 2; k <= lineFeeds + 1; ++k) ASSERT_EQ(t[size_t(k)], 100 * (k - 1)) << k;
}

INSTANTIATE_TEST_SUITE_P(Chunks, LoadSize,
                         ::testing::Values(SizeCase{65533, 1}, SizeCase{65534, 2}, SizeCase{65535, 2},
                                           SizeCase{131068, 3}, SizeCase{131069, 3}));

// The range is the line count divided by the scale, rounded down. 70000 lines need scale 3, giving
// 23333, since scale 2 would give 35000 and exceed 16 bits. Scaling already begins at 32767 lines.
struct ScaleCase {
    LONG lines;
    WORD scale;
    int range;
};

class LoadScale : public LoadedControl, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(LoadScale, VerticalRangeStaysWithin16Bits) {
    const auto [lines, scale, range] = GetParam();
    ASSERT_EQ(Load(Lines(lines, 3)), 0);
    EXPECT_EQ(Record().TotalLines, lines);
    EXPECT_EQ(Record().VScrollScale, scale);
    EXPECT_EQ(Range(SB_VERT), std::make_pair(1, range));
    EXPECT_EQ(Range(SB_HORZ), std::make_pair(0, 3));
    // The table passes 64 KB and is addressed as one array.
    const std::vector<LONG> t = Table();
    // One entry of filler, one per line, one for the end of the last line and one closing total.
    ASSERT_EQ(t.size(), size_t(lines + 3));
    for (LONG k = 1; k <= lines + 1; ++k) ASSERT_EQ(t[size_t(k)], 3 * (k - 1)) << k;
    ExpectConsistentTable();
}

INSTANTIATE_TEST_SUITE_P(Lines, LoadScale,
                         ::testing::Values(ScaleCase{32766, 1, 32766}, ScaleCase{32767, 2, 16383},
                                           ScaleCase{40000, 2, 20000}, ScaleCase{70000, 3, 23333}));

// The old file is closed and its index freed even though the new one cannot be opened, and the new
// name is kept. As the totals survive, a nonzero TotalLines does not prove that a file is loaded;
// FileHandle and LineTableHandle do tell.
TEST_F(LoadedControl, AMissingFileClosesTheOldOneAndFiresNothing) {
    ASSERT_EQ(Load("one\ntwo\n"), 0);
    host.events.clear();
    EXPECT_EQ(host.SetStringProperty(control, PROP_FileName, TestTempPath("does-not-exist")), ERR_INVALID_PROPERTY_VALUE);
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(Record().FileHandle, -1);
    EXPECT_EQ(Record().LineTableHandle, 0);
    EXPECT_EQ(Record().TotalLines, 2) << "the previous totals stay";
    EXPECT_EQ(host.StringText(Record().FileName), TestTempPath("does-not-exist"));
    EXPECT_EQ(OpenFileCount(), openFilesBefore);
}

TEST_F(LoadedControl, AnEmptyNameClosesWithoutLoading) {
    ASSERT_EQ(Load("one\n"), 0);
    host.events.clear();
    // A nonzero start is planted so that the reset to 0 can be seen.
    Record().SelStart = 2;
    EXPECT_EQ(host.SetStringProperty(control, PROP_FileName, ""), 0);
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(Record().FileHandle, -1);
    EXPECT_EQ(FARPTR(Record().LineTable), 0u);
    EXPECT_EQ(Record().TopLineNumber, 1);
    EXPECT_EQ(Record().SelStart, 0);
    EXPECT_EQ(OpenFileCount(), openFilesBefore);
}

TEST_F(LoadedControl, ReloadingReleasesThePreviousIndexAndName) {
    ASSERT_EQ(Load("a\nb\n", "first"), 0);
    // Both counts are taken with one file loaded, so equal counts after the second load mean that
    // the old index and name were released.
    const size_t blocks = GlobalLiveBlocks();
    const size_t strings = host.LiveStrings();
    ASSERT_EQ(Load("c\n", "second"), 0);
    EXPECT_EQ(GlobalLiveBlocks(), blocks);
    EXPECT_EQ(host.LiveStrings(), strings);
    EXPECT_EQ(OpenFileCount(), openFilesBefore + 1);
    EXPECT_EQ(Record().TotalLines, 1);
}

TEST_F(LoadedControl, AHandlerOfLoadStartMayLoadAnotherFile) {
    const std::string other = WriteTestTempFile("other", "1\n2\n3\n");
    paths.push_back(other);
    // The inner load fires LoadStart again; without this flag the handler would start loads
    // without end.
    bool nested = false;
    host.onEvent = [&](HCTL c, WORD event) {
        if (event == EVENT_LoadStart && !nested) {
            nested = true;
            EXPECT_EQ(host.SetStringProperty(c, PROP_FileName, other), 0);
        }
    };
    EXPECT_EQ(Load("x\n"), 0);
    // The inner load finishes inside the outer one's event and wins: its 3 lines stay, not the
    // single line of "x\n", and only one file is left open.
    EXPECT_EQ(Record().TotalLines, 3);
    EXPECT_EQ(host.StringText(Record().FileName), other);
    EXPECT_EQ(OpenFileCount(), openFilesBefore + 1);
    ExpectConsistentTable();
}

// The handler of LoadStart runs while the new file is already open; whatever
// it reads there (here the selected text, still measured against the
// previous file's totals) must not move where the count starts.
TEST_F(LoadedControl, AHandlerOfLoadStartReadingTheFileLeavesTheCountWhole) {
    ASSERT_EQ(Load("one\ntwo\nthree\n", "first"), 0);
    bool read = false;
    host.onEvent = [&](HCTL c, WORD event) {
        if (event != EVENT_LoadStart || read) return;
        read = true;
        ASSERT_EQ(host.SetProperty(c, PROP_SelLength, 3), 0);
        LONG text = 0;
        ASSERT_EQ(host.GetProperty(c, PROP_SelText, &text), 0);
        // The text comes from the new file's first three bytes. Had that read moved the start of
        // the count, only the last line feed would remain and one line would be found instead of
        // two.
        EXPECT_EQ(host.StringText(HSZ(text)), "a\nb");
    };
    EXPECT_EQ(Load("a\nb\n", "second"), 0);
    // Without this check the test would pass even if the handler never ran.
    ASSERT_TRUE(read);
    EXPECT_EQ(Record().TotalLines, 2);
    EXPECT_EQ(Record().TotalBytes, 4);
    EXPECT_EQ(Table(), (std::vector<LONG>{0, 0, 2, 4, 4}));
}

}  // namespace
