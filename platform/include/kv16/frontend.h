// What a front end gives the platform, as one table installed at once (the
// way a video driver fills in its device table): where user input comes
// from, what to do while the queue is idle, and what the front end shows when
// the screen, the clipboard or the speaker change. An empty entry does
// nothing.
#pragma once
#include <functional>

#include "kv16/screen.h"
#include "kv16/types.h"

// Returns false when the source has nothing now.
using InputSource = std::function<bool(InputEvent& out)>;
// Returns true if it produced input.
using IdleHook = std::function<bool()>;

struct FrontendHooks {
    // Screen pixels changed (front ends present the frame lazily).
    std::function<void()> screenChanged = {};
    // User input, asked for whenever the queue runs dry (after the scripted FIFO).
    InputSource nextInput = {};
    // The queue and the scripted input are both empty, before a blocking wait
    // would begin: runners end dialogs here, front ends wait for real input.
    IdleHook idle = {};
    // After every CloseClipboard that changed CF_TEXT (front ends mirror it).
    std::function<void(const char* text)> clipboardChanged = {};
    // MessageBeep makes no sound itself: front ends and transcripts report it.
    std::function<void(UINT type)> beep = {};
};

// Replaces the installed table; FrontendHooks{} removes every hook.
void SetFrontendHooks(FrontendHooks hooks);

// Milliseconds until the platform's next timer comes due (0: one is due
// now); false when none is set. An idle wait need last no longer.
bool NextTimerIn(DWORD* ms);
