// The front end's hooks: one table, asked for input after the scripted
// events, and replaced whole by the next table installed.
#include <string>
#include <vector>

#include "kv16/frontend.h"
#include "kv16/testing.h"
#include "user_fixture.h"

namespace {

using FrontendHooksTest = UserTest;

TEST_F(FrontendHooksTest, InputComesFromTheFrontEndOnceTheScriptedEventsAreGone) {
    const HWND w = TopLevel();
    SetFocus(w);
    PumpMessages();
    // Creating and focusing the window may log messages of its own, so the log is emptied before
    // the keys are sent.
    log().clear();
    std::vector<UINT> offered = {'B', 'C'};
    int asked = 0;
    SetFrontendHooks({.nextInput = [&](InputEvent& out) {
        ++asked;
        if (offered.empty()) return false;
        out = InputEvent{.kind = InputKind::KeyDown, .virtualKey = offered.front()};
        offered.erase(offered.begin());
        return true;
    }});
    // The scripted key is queued after the hook is installed and still has to arrive first.
    ScriptInput(InputEvent{.kind = InputKind::KeyDown, .virtualKey = 'A'});
    PumpMessages();
    std::vector<WPARAM> keys;
    for (const LoggedMessage& m : Got(w, WM_KEYDOWN)) keys.push_back(m.wParam);
    EXPECT_EQ(keys, (std::vector<WPARAM>{'A', 'B', 'C'}));
    // Two calls hand over B and C, and the third returns false, which ends the asking.
    EXPECT_EQ(asked, 3) << "asked until it had nothing, and not for the scripted key";
}

TEST_F(FrontendHooksTest, ANewTableReplacesEveryHookOfTheOld) {
    std::vector<std::string> heard;
    SetFrontendHooks({.clipboardChanged = [&](const char*) { heard.push_back("clipboard"); },
                      .beep = [&](UINT) { heard.push_back("first beep"); }});
    MessageBeep(0);
    // This table names only the beep hook. Its clipboard hook is therefore empty and must not fall
    // back to the earlier one, so emptying the clipboard below adds nothing to the list.
    SetFrontendHooks({.beep = [&](UINT) { heard.push_back("second beep"); }});
    MessageBeep(0);
    const HWND w = TopLevel();
    ASSERT_TRUE(OpenClipboard(w));
    EmptyClipboard();
    CloseClipboard();
    // The beep after this must go unheard, which leaves two entries from three beeps.
    ResetUser();
    MessageBeep(0);
    EXPECT_EQ(heard, (std::vector<std::string>{"first beep", "second beep"}))
        << "the clipboard hook went with the first table, every hook with ResetUser";
}

}  // namespace
