// The desktop: screen size, system metrics and the reset for tests.
#include "frontend_state.h"
#include "user_state.h"
#include "kv16/testing.h"

namespace kv16::user {
namespace {
int16_t screenWidth = 1024, screenHeight = 768;
}

void DesktopSize(int16_t* width, int16_t* height) {
    *width = screenWidth;
    *height = screenHeight;
}

void EnsureDesktopScreen() { kv16::EnsureScreen(screenWidth, screenHeight); }

}  // namespace kv16::user

using namespace kv16::user;

void InitDesktop(int16_t width, int16_t height) {
    if (width > 0) screenWidth = width;
    if (height > 0) screenHeight = height;
    Window& d = DesktopWindow();
    d.rect = {0, 0, screenWidth, screenHeight};
    EnsureDesktopScreen();
    InvalidateRect(d.handle, nullptr, TRUE16);
}

int16_t GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN: return screenWidth;
    case SM_CYSCREEN: return screenHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return kScrollBarSize;
    case SM_CYCAPTION: return kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    }
    return 0;
}

// Windows are dropped without messages: their procedures may belong to a
// test that has already finished.
void ResetUser() {
    ResetScrollTracking();
    ResetCaptionDrag();
    ResetFocusAndCapture();
    ResetTimers();
    ResetQueue();
    ResetInput();
    ResetKeyboard();
    ResetClipboard();
    ResetBeeps();
    ResetColors();
    ResetWindows();
    ResetClasses();
    ResetClock();
    kv16::ResetFrontend();
}
