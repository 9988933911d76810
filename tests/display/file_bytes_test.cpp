// Rows whose bytes the ReadBuffer does not hold show the file's own bytes.
#include "display_fixture.h"

#include "kv16/kernel.h"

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
    std::string line = "L" + std::to_string(k) + " ";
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

}  // namespace
}  // namespace displaytest
