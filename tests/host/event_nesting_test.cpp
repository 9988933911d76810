// A handler that makes its own event happen again (a LoadStart handler that
// sets FileName, a KeyDown handler that presses a key) must run out of stack
// with the program's error 28, not take the process down.
#include <gtest/gtest.h>

#include <filesystem>

#include "host_fixture.h"
#include "test_temp_path.h"
#include "kv16/user.h"

namespace {

// Gives each test a fresh host and control. The fatal check in SetUp keeps a test body from
// running with a null control.
class EventNesting : public HostTest {
protected:
    void SetUp() override {
        StartHost();
        fd_ = NewControl();
        ASSERT_NE(fd_, nullptr);
    }
    kvhost::Control* fd_ = nullptr;
};

TEST_F(EventNesting, HandlerThatReloadsInsideLoadEventsStopsWithOutOfStackSpace) {
    const std::string path = WriteTestTempFile("kvhost_nesting.txt", "a\nb\n");
    for (const char* event : {"LoadStart", "LoadComplete"}) {
        SCOPED_TRACE(event);
        int raised = 0, depth = 0, deepest = 0;
        std::vector<kvhost::PropError> refused;
        kvhost::Control* fd = NewControl(std::string("reload") + event);
        fd->OnEvent([&](kvhost::Control& self, const std::string& e) {
            if (e != event) return;
            ++raised;
            deepest = std::max(deepest, ++depth);
            // This set raises the same event again, so the recursion ends only when a set is
            // refused. The outer sets then return without error, which leaves one entry in
            // refused.
            const kvhost::PropError err = self.Set("FileName", path);
            if (!err.Ok()) refused.push_back(err);
            --depth;
        });
        EXPECT_TRUE(fd->Set("FileName", path).Ok());
        ASSERT_EQ(refused.size(), 1u) << "only the innermost set is refused";
        EXPECT_EQ(refused[0].number, ERR_OUT_OF_STACK_SPACE);
        EXPECT_EQ(refused[0].text, "Out of stack space");
        // Ten nested levels would give 10 for both numbers. A handler run again on the way out
        // would raise the first but not the second.
        EXPECT_EQ(raised, deepest) << "every level ran its handler once";
        EXPECT_GT(deepest, 10) << "ordinary nesting still works";
        EXPECT_EQ(Number(fd, "TotalLines"), 2) << "the loads around the refused one completed";
        kvhost::Value v;
        EXPECT_TRUE(fd->Get("TotalBytes", &v).Ok()) << "outside the events the program's calls work again";
    }
}

TEST_F(EventNesting, KeyDownHandlerPressingAKeyEndsWhenTheStackIsUsedUp) {
    const std::string path = WriteTestTempFile("kvhost_nesting_keys.txt", std::string(50, '\n'));
    ASSERT_TRUE(fd_->Set("FileName", path).Ok());
    host().Pump();
    int keyDowns = 0;
    fd_->OnEvent([&](kvhost::Control& self, const std::string& e) {
        if (e != "KeyDown") return;
        ++keyDowns;
        // Sent rather than posted, so the key is handled inside this handler and each press nests
        // one level deeper.
        SendMessage(self.Window(), WM_KEYDOWN, VK_DOWN, 0);
    });
    SendMessage(fd_->Window(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_GT(keyDowns, 10);
    EXPECT_EQ(Number(fd_, "TopLineNumber"), std::min(keyDowns + 1, 50)) << "each key handled before its event";
}

}  // namespace
