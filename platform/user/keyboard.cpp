// Keyboard state and translation of key messages into characters. The
// state GetKeyState reports follows the key messages as the application
// takes them from the queue; the input stream keeps its own state for
// the modifier bits of messages being made.
#include <array>

#include "user_state.h"

namespace kv16::user {
namespace {
constexpr BYTE kDown = 0x80, kToggled = 0x01;
std::array<BYTE, 256> queueState{};
std::array<bool, 256> streamDown{};

bool Down(UINT vk) { return queueState[vk & 0xFF] & kDown; }

// US layout: characters of the keys with and without Shift.
int CharForKey(UINT vk, bool shift, bool ctrl, bool capsLock) {
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return int(vk - 'A' + 1);
        return (shift != capsLock) ? int(vk) : int(vk + 32);
    }
    if (ctrl) return -1;
    if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : int(vk);
    if (vk >= 0x60 && vk <= 0x69) return int('0' + vk - 0x60);  // numeric keypad
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    case 0x6A: return '*';
    case 0x6B: return '+';
    case 0x6D: return '-';
    case 0x6E: return '.';
    case 0x6F: return '/';
    }
    struct Oem {
        UINT vk;
        char plain, shifted;
    };
    static constexpr Oem oem[] = {{0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'},
                                  {0xBE, '.', '>'}, {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'},
                                  {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'}};
    for (const Oem& o : oem)
        if (o.vk == vk) return shift ? o.shifted : o.plain;
    return -1;
}
}  // namespace

void NoteKeyMessage(const MSG& msg) {
    const UINT vk = msg.wParam & 0xFF;
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        if (!(queueState[vk] & kDown)) queueState[vk] ^= kToggled;
        queueState[vk] |= kDown;
    } else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
        queueState[vk] &= BYTE(~kDown);
    }
}

bool AsyncKeyDown(UINT vk) { return streamDown[vk & 0xFF]; }
void SetAsyncKey(UINT vk, bool down) { streamDown[vk & 0xFF] = down; }

void ResetKeyboard() {
    queueState.fill(0);
    streamDown.fill(false);
}

}  // namespace kv16::user

using namespace kv16::user;

int16_t GetKeyState(int virtualKey) {
    const BYTE s = queueState[BYTE(virtualKey)];
    return int16_t((s & kDown ? 0xFF80 : 0) | (s & kToggled));
}

// The character message goes to the front of the queue so that it comes
// straight after the key down that made it.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE16;
    if (BYTE(msg->lParam >> 16) == kTypedTextScanCode) return FALSE16;
    const bool capsLock = queueState[0x14] & kToggled;
    const int ch = CharForKey(msg->wParam, Down(VK_SHIFT), Down(VK_CONTROL) && !Down(VK_MENU), capsLock);
    if (ch < 0) return FALSE16;
    const UINT charMsg = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    PostAtFront(MSG{msg->hwnd, charMsg, WPARAM(ch), msg->lParam, msg->time, msg->pt});
    return TRUE16;
}
