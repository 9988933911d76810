// Lines far longer than any pixel coordinate: painting, scrolling, the
// selection and the search that reveals a hit at the end of such a line
// compute their pixels without overflow (the sanitizer build aborts on it).
#include "display_fixture.h"

#include <fcntl.h>
#include <unistd.h>

namespace displaytest {
namespace {

class HugeLineTest : public DisplayTest {
protected:
    // A sparse file of `length` bytes: `head` at its start, `tail` at its
    // end, zero bytes between; written in no time whatever its size.
    std::string SparseFile(off_t length, const std::string& head, const std::string& tail) {
        const std::string path = WriteFile("");
        const int fd = ::open(path.c_str(), O_WRONLY);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, length), 0);
        EXPECT_EQ(::pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
        EXPECT_EQ(::pwrite(fd, tail.data(), tail.size(), length - off_t(tail.size())), ssize_t(tail.size()));
        ::close(fd);
        return path;
    }

    // Shows the file and returns the control's pixels.
    Snapshot ShowFile(const std::string& path, Saved saved = {}) {
        if (form_) Host().DestroyForm(form_);
        form_ = nullptr;
        EXPECT_TRUE(MakeControl(400, 300, std::move(saved)));
        EXPECT_TRUE(Set("FileName", path).Ok());
        Host().Pump();
        return Client();
    }
};

struct HugeCase {
    const char* name;
    off_t length;
    int fontSize;
};

class HugeLineSizes : public HugeLineTest, public ::testing::WithParamInterface<HugeCase> {};

// The row starts as a short line with the same first bytes does, scrolled
// to the last column it still shows the zero bytes that a short line of
// zero bytes shows, and a selection of the whole line paints it selected.
TEST_P(HugeLineSizes, PaintsScrollsAndSelectsLikeAShortLine) {
    const HugeCase& c = GetParam();
    const std::string head(2000, 'x');
    const Saved font = {{"FontSize", kvhost::Value(c.fontSize)}, {"ScrollBars", kvhost::Value(3)}};
    const Snapshot shortLine = ShowFile(WriteFile(head + "\n"), font);
    const Snapshot hugeLine = ShowFile(SparseFile(c.length, head, "end\n"), font);
    ASSERT_EQ(Record().TotalLines, 1);
    EXPECT_EQ(Record().TotalBytes, LONG(c.length));
    EXPECT_TRUE(hugeLine == shortLine);

    HScroll(SB_THUMBPOSITION, 32767);
    const Snapshot scrolled = Client();
    ASSERT_TRUE(Set("SelStart", 0).Ok());
    ASSERT_TRUE(Set("SelLength", LONG(c.length)).Ok());
    Host().Pump();
    const Snapshot selected = Client();
    EXPECT_FALSE(selected == scrolled);

    const Snapshot zeros = ShowFile(WriteFile(std::string(40000, '\0') + "\n"), font);
    HScroll(SB_THUMBPOSITION, 32767);
    EXPECT_TRUE(Client() == scrolled);
}

// A hit at the end of the line is revealed: the view scrolls right as far
// as the 16-bit position goes.
TEST_P(HugeLineSizes, SearchRevealsAHitAtTheEnd) {
    const HugeCase& c = GetParam();
    ShowFile(SparseFile(c.length, "start", "needle\n"), {{"FontSize", kvhost::Value(c.fontSize)}});
    ASSERT_TRUE(Set("FindString", "needle").Ok());
    Host().Pump();
    EXPECT_EQ(Record().SelStart, LONG(c.length) - 7);
    EXPECT_EQ(Record().SelLength, 6);
    EXPECT_EQ(Record().HScrollPos, 32767);
}

INSTANTIATE_TEST_SUITE_P(Lines, HugeLineSizes,
                         ::testing::Values(HugeCase{"FortyMegabytesAtSeventyTwoPoints", 40'000'000, 72},
                                           HugeCase{"TwoHundredMegabytes", 200'000'000, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// Moving the view by more lines than 32-bit pixels can count at the row
// height of a large font.
TEST_F(HugeLineTest, ScrollingByTensOfMillionsOfLinesAtALargeFont) {
    constexpr LONG kLines = 24 << 20;
    const std::string path = WriteFile("");
    {
        std::ofstream out(path, std::ios::binary);
        const std::string block(1 << 20, '\n');
        for (LONG i = 0; i < kLines / LONG(block.size()); ++i) out << block;
    }
    ShowFile(path, {{"FontSize", kvhost::Value(72)}});
    ASSERT_GE(Record().TotalLines, kLines);
    ASSERT_GT(int64_t(kLines) * FontMetrics().lineHeight, int64_t(INT32_MAX));
    for (LONG top : {kLines - 1, LONG(1), kLines / 2}) {
        ASSERT_TRUE(Set("TopLineNumber", top).Ok());
        Host().Pump();
        EXPECT_EQ(Record().TopLineNumber, top);
    }
}

}  // namespace
}  // namespace displaytest
