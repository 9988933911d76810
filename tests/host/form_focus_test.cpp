#include "host_fixture.h"
#include "kv16/user.h"

namespace {

using FormFocus = HostTest;

// A form that becomes active again gives the focus back to the control that
// had it (after a dialog or another window took it), as forms do.
TEST_F(FormFocus, ReactivatedFormGivesTheFocusBackToItsLastControl) {
    StartHost();
    kvhost::Control* first = NewControl("fd1");
    kvhost::Control* second = NewControl("fd2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    SetFocus(second->Window());
    const HWND other = CreateWindow("KvFdForm", "Other", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 500, 0, 200, 100,
                                    0, 0, 0, nullptr);
    ASSERT_NE(other, 0);
    SetActiveWindow(other);
    SetFocus(other);
    ASSERT_EQ(GetFocus(), other);
    SetActiveWindow(form_->Window());
    EXPECT_EQ(GetFocus(), second->Window());
    DestroyWindow(other);
}

}  // namespace
