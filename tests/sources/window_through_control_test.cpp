// The pieces together: the index of a file too large for the control, the
// window chosen on it, registered with the platform and shown by the
// control, whose line numbers then map onto the whole file's.
#include <gtest/gtest.h>

#include "kv16/file_window.h"
#include "kvhost/host.h"
#include "sources/line_index.h"
#include "sources/window_choice.h"
#include "sparse_file.h"

namespace {

using namespace kvfd::sources;

// Starts the host with one control for each test and checks that what the control counts inside a
// window converts to whole-file lines and offsets. The path runs from a sparse file through its
// finished index to a chosen window. That window is registered under a name, and the control
// receives the name as its FileName. The fixture keeps the name, so TearDown can unregister the
// window and then stop the host.
class WindowThroughControl : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(kvhost::Host::Instance().Start(kvhost::HostConfig{}, &error)) << error;
        kvhost::Form* form = kvhost::Host::Instance().CreateForm(400, 300);
        ASSERT_NE(form, nullptr);
        kvhost::PropError err;
        control = form->CreateControl("fd1", 0, 0, 300, 200, {}, &err);
        ASSERT_TRUE(err.Ok()) << err.text;
    }
    void TearDown() override {
        if (!name.empty()) UnregisterFileWindow(name.c_str());
        kvhost::Host::Instance().Stop();
    }
    int32_t Get(const char* property) {
        kvhost::Value v;
        EXPECT_TRUE(control->Get(property, &v).Ok()) << property;
        return v.number;
    }
    kvhost::Control* control = nullptr;
    std::string name;
};

TEST_F(WindowThroughControl, LinesOfAFileOfThreeGigabytesReachTheirPlaceThroughTheWindow) {
    const uint64_t size = uint64_t(3) << 30;
    SparseFile file("three_gib", size);
    file.Write(0, NumberedLines(0, 50000, 40));
    const uint64_t far = (uint64_t(5) << 29) + 77;  // 2.5 GiB on, past the control's offsets
    file.Write(far, NumberedLines(50000, 30000, 60));
    LineIndex index(file.Fd());
    ASSERT_EQ(index.Extend(), LineIndex::Update::Started);
    index.Wait();

    const uint64_t span = uint64_t(16) << 20;
    const WindowSpan window = ChooseWindow(file.Fd(), &index, size, far + 900000, span);
    ASSERT_LE(window.start, far + 900000);
    EXPECT_EQ(index.LineStart(*index.LineOf(window.start)), window.start) << "the window starts on a line start";
    const char* registered = RegisterFileWindow(file.Path().c_str(), int64_t(window.start), int64_t(window.length));
    ASSERT_NE(registered, nullptr);
    // Kept in the fixture at once, because a failed ASSERT below leaves the test body and TearDown
    // still has to unregister the window.
    name = registered;
    ASSERT_TRUE(control->Set("FileName", name).Ok());
    EXPECT_EQ(uint64_t(Get("TotalBytes")), window.length);
    const uint64_t firstLine = *index.LineOf(window.start);
    // The last byte is at start + length - 1; the byte after it may already belong to the next
    // line.
    const uint64_t lastLine = *index.LineOf(window.start + window.length - 1);
    EXPECT_EQ(uint64_t(Get("TotalLines")), lastLine - firstLine + 1);

    // Whole-file line 65000 (0-based) is the control's line 65000 - firstLine + 1.
    const uint64_t line = 65000;
    ASSERT_TRUE(control->Set("TopLineNumber", int32_t(line - firstLine + 1)).Ok());
    // TopByteOffset counts from the window's start, so it fits 32 signed bits although the
    // whole-file offset does not.
    EXPECT_EQ(window.start + uint64_t(Get("TopByteOffset")), *index.LineStart(line));
    EXPECT_EQ(file.LineStart(line), *index.LineStart(line));
}

}  // namespace
