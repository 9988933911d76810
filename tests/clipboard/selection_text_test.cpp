// The selected bytes as the SelText value and as clipboard text (Ctrl+Insert
// through the queue).
#include <cstdlib>

#include "input_session.h"
#include "kvhost/testing.h"
#include "kv16/testing.h"

namespace {

using input_session::InputSession;

class SelectionText : public InputSession {
protected:
    // A failed ASSERT_TRUE leaves this helper only, so the calling test still goes on to its next
    // line.
    void Select(int32_t start, int32_t length) {
        ASSERT_TRUE(Set("SelStart", start).Ok());
        ASSERT_TRUE(Set("SelLength", length).Ok());
    }
    // Overwrites *text even when the read fails, so the returned error has to be looked at first.
    kvhost::PropError SelText(std::string* text) {
        kvhost::Value v;
        const kvhost::PropError err = control_->Get("SelText", &v);
        *text = v.text;
        return err;
    }
    // If the key press copies nothing, this returns what the clipboard held before; a test that
    // must tell the two apart puts other text there first.
    std::string Copied() {
        Key(VK_INSERT, true);
        std::string text;
        EXPECT_TRUE(ClipboardText(&text));
        return text;
    }
};

// A negative length reaches back from start: 11 with -5 covers bytes 6 to 10, "world" in "Hello
// world".
struct SelectionCase {
    const char* name;
    int32_t start, length;
    const char* selText;
    const char* clipboard;
};

const SelectionCase kHelloWorld[] = {
    {"Forward", 6, 5, "world", "world"},
    {"BackwardGivesNoSelTextButCopies", 11, -5, "", "world"},
    {"EmptySelection", 4, 0, "", ""},
    {"WholeFile", 0, 11, "Hello world", "Hello world"},
    {"BackwardFromTheEnd", 11, -11, "", "Hello world"},
};

class HelloWorld : public SelectionText, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(HelloWorld, SelTextAndClipboard) {
    const SelectionCase& c = GetParam();
    ShowFile("Hello world", 10);
    Select(c.start, c.length);
    // Differs from each expected text, so a copy that did nothing cannot pass; for the empty
    // selection it must give way to an empty text.
    PutOnClipboard("something else");
    std::string text;
    ASSERT_TRUE(SelText(&text).Ok());
    EXPECT_EQ(text, c.selText);
    EXPECT_EQ(Copied(), c.clipboard);
    // Reading and copying must leave the selection as it was set, a negative length included.
    EXPECT_EQ(Number("SelStart"), c.start);
    EXPECT_EQ(Number("SelLength"), c.length);
}

INSTANTIATE_TEST_SUITE_P(Selections, HelloWorld, ::testing::ValuesIn(kHelloWorld),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

// The letters repeat every 26 bytes, so a range read one byte off shows up: offset 1 starts with
// 'b', offset 5000 with 'i'. There is no zero byte, which would end the text early.
std::string Bytes(size_t count) {
    std::string text(count, '\0');
    for (size_t i = 0; i < count; ++i) text[i] = char('a' + i % 26);
    return text;
}

TEST_F(SelectionText, SelTextServesUpTo65535Bytes) {
    const std::string file = Bytes(70000);
    ShowFile(file, 10);
    // 65535 is the largest length SelText serves, and one byte more is refused. The file is long
    // enough for both ranges, the second ending at 65537.
    Select(1, 65535);
    std::string text;
    ASSERT_TRUE(SelText(&text).Ok());
    EXPECT_EQ(text, file.substr(1, 65535));

    Select(1, 65536);
    const kvhost::PropError err = SelText(&text);
    EXPECT_EQ(err.number, 32006);
    EXPECT_EQ(err.text, "Selected text exceeds 64K");
}

TEST_F(SelectionText, ALargeSelectionIsCopiedWhole) {
    const std::string file = Bytes(120000);
    ShowFile(file, 10);
    Select(5000, 100000);
    std::string text;
    // The limit is on SelText alone; the clipboard takes the same 100000 bytes.
    EXPECT_EQ(SelText(&text).number, 32006);
    EXPECT_EQ(Copied(), file.substr(5000, 100000));

    // The same range selected backward: 105000 - 100000 = 5000.
    Select(105000, -100000);
    EXPECT_EQ(Copied(), file.substr(5000, 100000));
}

TEST_F(SelectionText, BothTextsEndAtAZeroByte) {
    // The explicit 9 keeps the bytes after the zero, 3 + 1 + 3 + 2, which a plain literal would
    // lose. The selection covers them all, yet both texts stop at offset 3.
    ShowFile(std::string("abc\0def\r\n", 9), 10);
    Select(0, 9);
    std::string text;
    ASSERT_TRUE(SelText(&text).Ok());
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(Copied(), "abc");
}

// A negative TopByteOffset leaves SelStart before the file; only the part
// of the range inside the file is read.
TEST_F(SelectionText, ARangeBeforeTheFileReadsOnlyTheFile) {
    ShowFile("Hello world", 10);
    ASSERT_TRUE(Set("TopByteOffset", -3).Ok());
    ASSERT_EQ(Number("SelStart"), -3);
    // The range runs from -3 to -3 + 8 = 5, of which bytes 0 to 4 lie in the file.
    ASSERT_TRUE(Set("SelLength", 8).Ok());
    std::string text;
    ASSERT_TRUE(SelText(&text).Ok());
    EXPECT_EQ(text, "Hello");
    EXPECT_EQ(Copied(), "Hello");
}

TEST_F(SelectionText, ClipboardHeldElsewhereChangesNothing) {
    ShowFile("Hello world", 10);
    Select(6, 5);
    PutOnClipboard("kept");
    // The form's window holds the clipboard open during the key press, so the copy cannot get it;
    // the equal block counts show that the attempt left no memory behind.
    ASSERT_TRUE(OpenClipboard(form_->Window()));
    const size_t blocks = GlobalLiveBlocks();
    Key(VK_INSERT, true);
    EXPECT_EQ(GlobalLiveBlocks(), blocks);
    CloseClipboard();
    std::string text;
    ASSERT_TRUE(ClipboardText(&text));
    EXPECT_EQ(text, "kept");
}

TEST_F(SelectionText, SelTextWithoutMemoryIsError7) {
    ShowFile("Hello world", 10);
    Select(6, 5);
    // Without record moves the host takes one block (the value's slot)
    // before the control asks for its own.
    const char* env = std::getenv("KVFD_HOST_RELOCATE");
    const bool stress = env && std::string(env) == "1";
    // Record moves are switched off so that the second allocation is the control's own. The
    // setting from the environment is put back before the checks, so later tests run with it
    // again.
    kvhost::testing::SetRelocationStress(false);
    const size_t blocks = GlobalLiveBlocks();
    FaultFailAllocation(2);
    std::string text;
    const kvhost::PropError err = SelText(&text);
    FaultReset();
    kvhost::testing::SetRelocationStress(stress);
    EXPECT_EQ(err.number, ERR_OUT_OF_MEMORY);
    EXPECT_EQ(err.text, "Out of memory");
    EXPECT_EQ(GlobalLiveBlocks(), blocks);
    // The same request succeeds once memory is back, so the failure left the selection usable.
    ASSERT_TRUE(SelText(&text).Ok());
    EXPECT_EQ(text, "world");
}

TEST_F(SelectionText, CopyWithoutMemoryLeavesTheClipboard) {
    ShowFile("Hello world", 10);
    Select(6, 5);
    PutOnClipboard("kept");
    SetFocus(Window());
    // The key press is queued before allocations start to fail and handled in Pump, so the failure
    // falls on the handling and not on the setup.
    ScriptKeyPress(VK_INSERT, true);
    FaultFailAllocation(1, true);
    Host().Pump();
    FaultReset();
    std::string text;
    ASSERT_TRUE(ClipboardText(&text));
    EXPECT_EQ(text, "kept");
}

// A read that fails is not passed off as the text: SelText is error 57 and
// the copy leaves the clipboard as it was, with a beep; nothing is left
// allocated, and the same request then succeeds.
TEST_F(SelectionText, FailedReadIsError57AndCopiesNothing) {
    ShowFile("Hello world", 10);
    Select(6, 5);
    PutOnClipboard("kept");
    const size_t blocks = GlobalLiveBlocks();
    std::string text = "unchanged";
    FaultFailRead(1);
    const kvhost::PropError err = SelText(&text);
    FaultReset();
    EXPECT_EQ(err.number, ERR_DEVICE_IO);
    EXPECT_EQ(err.text, "Device I/O error");
    EXPECT_EQ(GlobalLiveBlocks(), blocks);

    // Beeps() is a running count, so it is compared with a reading taken just before the copy; the
    // last check shows that the successful requests add none.
    const unsigned beeps = Beeps();
    // FaultReset cleared the earlier fault, so the copy needs a failing read of its own.
    FaultFailRead(1);
    Key(VK_INSERT, true);
    FaultReset();
    EXPECT_EQ(Beeps(), beeps + 1);
    EXPECT_EQ(GlobalLiveBlocks(), blocks);
    ASSERT_TRUE(ClipboardText(&text));
    EXPECT_EQ(text, "kept");

    ASSERT_TRUE(SelText(&text).Ok());
    EXPECT_EQ(text, "world");
    EXPECT_EQ(Copied(), "world");
    EXPECT_EQ(Beeps(), beeps + 1);
}

}  // namespace
