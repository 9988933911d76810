// Rows whose bytes the ReadBuffer does not hold show the file's own bytes.
#include "display_fixture.h"

#include "kv16/kernel.h"
#include "kv16/testing.h"

namespace displaytest {
namespace {

constexpr int kInset = 6;

class FileBytesTest : public DisplayTest {
protected:
    Snapshot Row(int row) {
        const int lh = FontMetrics().lineHeight;
        RECT rc;
        GetClientRect(Window(), &rc);
        return Area(kInset, kInset + row * lh, rc.right - kInset, kInset + (row + 1) * lh);
    }
    // Row 0 of a control that shows `line` as its first line.
    Snapshot FirstRowOf(const std::string& line) {
        Host().DestroyForm(form_);
        form_ = nullptr;
        EXPECT_TRUE(Show(line, 300, HeightForRows(10)));
        return Row(0);
    }
    void TearDown() override {
        FaultReset();
        DisplayTest::TearDown();
    }
};

std::string LabelledLine(int k, size_t length) {
    std::string line = "L";
    line += std::to_string(k);
    line += ' ';
    while (line.size() + 1 < length) line += char('a' + (line.size() + size_t(k)) % 26);
    return line + "\n";
}

TEST_F(FileBytesTest, RowsBeyondTheBufferShowTheirOwnLines) {
    std::string file;
    for (int k = 1; k <= 12; ++k) file += LabelledLine(k, 8000);  // line 9 crosses 65534, 10 lies past it
    ASSERT_TRUE(Show(file, 300, HeightForRows(10)));
    const Snapshot crossing = Row(8), beyond = Row(9);
    EXPECT_TRUE(crossing == FirstRowOf(LabelledLine(9, 8000)));
    ASSERT_TRUE(Show(file, 300, HeightForRows(10)));
    EXPECT_TRUE(Row(9) == beyond);
    EXPECT_TRUE(beyond == FirstRowOf(LabelledLine(10, 8000)));
}

// After a failed fill the buffer still holds the bytes of the previous top
// line; the rows must not show them as the new top line's.
TEST_F(FileBytesTest, FailedFillDoesNotShowTheBuffersOldBytes) {
    std::string file;
    for (int k = 1; k <= 8; ++k) file += LabelledLine(k, 30);
    ASSERT_TRUE(Show(file, 300, HeightForRows(10)));
    FaultFailRead(1);  // the refill for the new top line
    VScroll(SB_LINEDOWN);
    ASSERT_EQ(Record().TopLineNumber, 2);
    const Snapshot afterFailedFill = Client();
    FaultReset();
    ASSERT_TRUE(Set("TopLineNumber", 1).Ok());
    ASSERT_TRUE(Set("TopLineNumber", 2).Ok());
    FullRepaint();
    EXPECT_TRUE(Client() == afterFailedFill);
}

TEST_F(FileBytesTest, VeryLongLineScrolledFarRightShowsItsBytesThere) {
    std::string line;
    for (size_t i = 0; line.size() < 70000; ++i) line += std::to_string(i % 10);
    line.replace(30000, 6, "MARKER");
    ASSERT_TRUE(Show(line + "\nnext\n", 300, HeightForRows(10)));
    HScroll(SB_THUMBPOSITION, 30000);
    ASSERT_EQ(Record().HScrollPos, 30000);
    const Snapshot farRight = Row(0);
    EXPECT_TRUE(farRight == FirstRowOf(line.substr(30000, 100) + "\n"));
}

struct LongTabbedCase {
    int expandTabs;
    WORD columns;  // HScrollPos
};
class LongTabbedLineTest : public FileBytesTest, public ::testing::WithParamInterface<LongTabbedCase> {};

// A line far too short to overflow any coordinate, but long enough that
// tabs everywhere could, shows at a horizontal shift exactly what a short
// line with the same beginning shows.
TEST_P(LongTabbedLineTest, ShowsWhatAShortLineWithTheSameStartShows) {
    const LongTabbedCase& c = GetParam();
    const std::string start = "\tabcdefghijklmnopqrstuvwxyz\t0123456789ABCDEFGHIJ\tKLMNOPQRSTUVWXYZ";
    const Saved tabs = {{"ExpandTabs", kvhost::Value(c.expandTabs)}};
    ASSERT_TRUE(Show(start + std::string(200 - start.size(), 'z') + "\n", 300, HeightForRows(3), tabs));
    HScroll(SB_THUMBPOSITION, c.columns);
    const Snapshot shortLine = Row(0);
    Host().DestroyForm(form_);
    form_ = nullptr;
    ASSERT_TRUE(Show(start + std::string(2000 - start.size(), 'z') + "\n", 300, HeightForRows(3), tabs));
    HScroll(SB_THUMBPOSITION, c.columns);
    EXPECT_TRUE(Row(0) == shortLine) << "ExpandTabs " << c.expandTabs << ", " << c.columns << " columns";
}

INSTANTIATE_TEST_SUITE_P(Shifts, LongTabbedLineTest,
                         ::testing::Values(LongTabbedCase{8, 1}, LongTabbedCase{8, 20}, LongTabbedCase{4, 45},
                                           LongTabbedCase{16, 2}));

}  // namespace
}  // namespace displaytest
