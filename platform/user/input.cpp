// The input stream: events from the scripted FIFO or the front end's input
// become posted messages, routed as the platform routes real input
// (capture, the window under the pointer, focus, scroll-bar and caption tracking).
#include <cstdlib>
#include <deque>

#include "frontend_state.h"
#include "user_state.h"

namespace kv16::user {
namespace {
// Turns key, character and mouse events into posted messages. PullInputEvent takes them from the
// script, or from the front end when the script is empty, while InjectInput hands them straight to
// Deliver. InputState carries the cursor, the buttons and the frame tracking from one event to the
// next, so the order of delivery matters. A mouse event is offered first to the window whose frame
// holds the button, then to the capture window, then to the window under the pointer. The Script
// functions only append; nothing is posted until the script is pulled.
struct LastClick {
    HWND hwnd = 0;
    MouseButton button = MouseButton::Left;
    DWORD time = 0;
    POINT pt{};
};

struct InputState {
    std::deque<InputEvent> script;
    // Set while the idle hook runs, so that a hook that pumps messages does not enter itself
    // again.
    bool inIdle = false;
    POINT cursor{};
    bool leftDown = false, rightDown = false;
    HWND frameWindow = 0;  // its scroll bar or caption holds the pressed button
    LastClick lastClick;
};
InputState& In() {
    static InputState& s = *new InputState;  // never destroyed: a Stop at exit may still use it
    return s;
}

constexpr DWORD kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 4;

// With neither focus nor an active window this is 0, and PostMessage accepts that as a message
// without a window.
HWND KeyTarget() { return GetFocus() ? GetFocus() : GetActiveWindow(); }

void DeliverKey(const InputEvent& ev) {
    const UINT vk = ev.virtualKey & 0xFF;
    const bool down = ev.kind == InputKind::KeyDown;
    // The Alt key counts for its own press and release too, so both go out as WM_SYSKEY messages.
    const bool alt = AsyncKeyDown(VK_MENU) || vk == VK_MENU;
    // Must be read before SetAsyncKey overwrites it; it is what tells a held key from a first
    // press.
    const bool wasDown = AsyncKeyDown(vk);
    SetAsyncKey(vk, down);
    DWORD lParam = 1;
    // This scan code marks a key whose character comes as an event of its own; TranslateMessage
    // skips it, otherwise the character would arrive twice.
    if (ev.charFollows) lParam |= DWORD(kTypedTextScanCode) << 16;
    if (alt) lParam |= 1u << 29;
    // Bit 30 means the key was down before, which holds for each release. Without Alt, a first
    // press gives 1, a repeat 0x40000001 and a release 0xC0000001.
    if (!down || ev.repeat || wasDown) lParam |= 1u << 30;
    if (!down) lParam |= 1u << 31;
    UINT message = down ? WM_KEYDOWN : WM_KEYUP;
    if (alt) message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    PostMessage(KeyTarget(), message, WPARAM(vk), LPARAM(lParam));
}

// DeliverMouse updates the button flags before anything is posted, so a press includes its own
// button and a release does not.
WPARAM MouseKeys() {
    InputState& s = In();
    WPARAM k = 0;
    if (s.leftDown) k |= MK_LBUTTON;
    if (s.rightDown) k |= MK_RBUTTON;
    if (AsyncKeyDown(VK_SHIFT)) k |= MK_SHIFT;
    if (AsyncKeyDown(VK_CONTROL)) k |= MK_CONTROL;
    return k;
}

// x goes in the low word and y in the high word, both cut to 16 bits; the point (-1, 5) becomes
// 0x0005FFFF, and the receiver must read the words as signed.
LPARAM PointParam(POINT p) { return LPARAM(MAKELONG(WORD(p.x), WORD(p.y))); }

UINT ClientMessage(InputKind kind, MouseButton b) {
    const bool left = b == MouseButton::Left;
    switch (kind) {
    case InputKind::MouseDown: return left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
    case InputKind::MouseUp: return left ? WM_LBUTTONUP : WM_RBUTTONUP;
    case InputKind::MouseDblClk: return left ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
    default: return WM_MOUSEMOVE;
    }
}

UINT NonClientMessage(InputKind kind, MouseButton b) {
    const bool left = b == MouseButton::Left;
    switch (kind) {
    case InputKind::MouseDown: return left ? WM_NCLBUTTONDOWN : WM_NCRBUTTONDOWN;
    case InputKind::MouseUp: return left ? WM_NCLBUTTONUP : WM_NCRBUTTONUP;
    case InputKind::MouseDblClk: return left ? WM_NCLBUTTONDBLCLK : WM_NCRBUTTONDOWN;
    default: return WM_NCMOUSEMOVE;
    }
}

void PostClient(HWND hwnd, UINT message) {
    POINT p = In().cursor;
    ScreenToClient(hwnd, &p);
    PostMessage(hwnd, message, MouseKeys(), PointParam(p));
}

// Two presses of one button on one window, close in time and place.
bool IsDoubleClick(HWND hwnd, MouseButton b) {
    InputState& s = In();
    const DWORD now = PlatformTicks();
    const LastClick last = s.lastClick;
    // Recorded before any test, so a press that fails to pair up becomes the first half of the
    // next pair.
    s.lastClick = LastClick{hwnd, b, now, s.cursor};
    Window* w = Find(hwnd);
    if (!w || !w->cls || !(w->cls->wc.style & CS_DBLCLKS)) return false;
    // The unsigned difference survives a wrap of the tick count: from 0xFFFFFF00 to 0x64 is 0x164,
    // or 356 ms, still in time.
    if (last.hwnd != hwnd || last.button != b || now - last.time > kDoubleClickMs) return false;
    if (std::abs(last.pt.x - s.cursor.x) > kDoubleClickDistance ||
        std::abs(last.pt.y - s.cursor.y) > kDoubleClickDistance)
        return false;
    // Forgetting the pair makes a third quick press count as a single click again.
    s.lastClick = LastClick{};
    return true;
}

// While a scroll bar or a caption holds the button, the pointer belongs to it.
bool RouteToFrame(const InputEvent& ev) {
    InputState& s = In();
    Window* w = Find(s.frameWindow);
    if (!w) return false;
    const POINT p = s.cursor;
    const WPARAM hit = WPARAM(HitTest(*w, p.x, p.y));
    if (ev.kind == InputKind::MouseMove) PostMessage(w->handle, WM_NCMOUSEMOVE, hit, PointParam(p));
    if (ev.kind == InputKind::MouseUp && ev.button == MouseButton::Left) {
        PostMessage(w->handle, WM_NCLBUTTONUP, hit, PointParam(p));
        // Released only after the button-up is posted; until then the frame keeps receiving the
        // moves, wherever the pointer is.
        s.frameWindow = 0;
    }
    // Other events, such as a right press, are dropped, yet count as handled so that no other
    // window gets them.
    return true;
}

void DeliverMouse(const InputEvent& ev, bool detectDoubleClicks) {
    InputState& s = In();
    s.cursor = POINT{ev.x, ev.y};
    const bool left = ev.button == MouseButton::Left;
    // The buttons are tracked before routing, so they stay right even for events that are dropped
    // further down.
    if (ev.kind == InputKind::MouseDown || ev.kind == InputKind::MouseDblClk) (left ? s.leftDown : s.rightDown) = true;
    if (ev.kind == InputKind::MouseUp) (left ? s.leftDown : s.rightDown) = false;
    if (RouteToFrame(ev)) return;
    if (HWND capture = GetCapture()) {
        // A captured press neither activates a window nor takes part in double-click detection.
        PostClient(capture, ClientMessage(ev.kind, ev.button));
        return;
    }
    const HWND target = WindowFromPoint(s.cursor);
    if (!target || target == DesktopWindow().handle) return;
    const bool press = ev.kind == InputKind::MouseDown || ev.kind == InputKind::MouseDblClk;
    if (press) SetActiveWindow(target);
    // Looked up only after the activation, whose handlers may have destroyed the target.
    Window* w = Find(target);
    if (!w) return;
    const int hit = HitTest(*w, s.cursor.x, s.cursor.y);
    if (hit != HTCLIENT) {
        // From here on RouteToFrame owns the pointer until the left button is released.
        if (ev.kind == InputKind::MouseDown && left && (hit == HTVSCROLL || hit == HTHSCROLL || hit == HTCAPTION))
            s.frameWindow = target;
        PostMessage(target, NonClientMessage(ev.kind, ev.button), WPARAM(hit), PointParam(s.cursor));
        return;
    }
    InputKind kind = ev.kind;
    if (kind == InputKind::MouseDown && detectDoubleClicks && IsDoubleClick(target, ev.button))
        kind = InputKind::MouseDblClk;
    PostClient(target, ClientMessage(kind, ev.button));
}

void Deliver(const InputEvent& ev, bool detectDoubleClicks) {
    switch (ev.kind) {
    case InputKind::KeyDown:
    case InputKind::KeyUp: DeliverKey(ev); break;
    case InputKind::Char: PostMessage(KeyTarget(), WM_CHAR, ev.character, 1); break;
    default: DeliverMouse(ev, detectDoubleClicks); break;
    }
}

InputEvent KeyEvent(InputKind kind, UINT vk, bool repeat = false) {
    InputEvent ev{kind};
    ev.virtualKey = vk;
    ev.repeat = repeat;
    return ev;
}

// The key that types a character on a US keyboard (0 when none does).
UINT KeyForChar(BYTE c) {
    // Letter keys carry the code of the capital: 'a' is 97, less 32 gives 65, which is 'A'.
    if (c >= 'a' && c <= 'z') return UINT(c - 32);
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    switch (c) {
    case ' ': return VK_SPACE;
    case '\r':
    case '\n': return VK_RETURN;
    case '\t': return VK_TAB;
    case '\b': return VK_BACK;
    }
    return 0;
}
}  // namespace

// Scripted presses never merge into double-clicks: a script has no timing
// and says MouseDblClk when it means one.
bool PullInputEvent() {
    InputState& s = In();
    if (!s.script.empty()) {
        InputEvent ev = s.script.front();
        // Removed before delivery, because a press can activate a window and run handlers that
        // pull or clear the script themselves.
        s.script.pop_front();
        Deliver(ev, false);
        return true;
    }
    InputEvent ev{InputKind::MouseMove};
    if (const InputSource& source = Frontend().nextInput; source && source(ev)) {
        Deliver(ev, true);
        return true;
    }
    return false;
}

bool InputPending() { return !In().script.empty(); }

bool CallIdleHook() {
    InputState& s = In();
    const IdleHook& idle = Frontend().idle;
    if (!idle || s.inIdle) return false;
    s.inIdle = true;
    const bool produced = idle();
    s.inIdle = false;
    return produced;
}

// To be called when a window goes away; otherwise a later window given the same handle could
// inherit its drag or complete its double-click.
void ForgetInputWindow(HWND hwnd) {
    InputState& s = In();
    if (s.frameWindow == hwnd) s.frameWindow = 0;
    if (s.lastClick.hwnd == hwnd) s.lastClick = LastClick{};
}

void ResetInput() { In() = InputState{}; }

}  // namespace kv16::user

using namespace kv16::user;

// Posted at once, ahead of events still waiting in the script.
void InjectInput(const InputEvent& ev) { Deliver(ev, true); }
POINT GetCursorPosition() { return In().cursor; }

void ScriptInput(const InputEvent& ev) { In().script.push_back(ev); }
bool ScriptInputPending() { return InputPending(); }
void ClearScriptedInput() { In().script.clear(); }

void ScriptKeyPress(UINT vk, bool ctrl, bool shift, bool alt, int repeat) {
    const UINT modifiers[] = {VK_CONTROL, VK_SHIFT, VK_MENU};
    const bool held[] = {ctrl, shift, alt};
    for (int i = 0; i < 3; ++i)
        if (held[i]) ScriptInput(KeyEvent(InputKind::KeyDown, modifiers[i]));
    // A count of zero or less still presses once. With Ctrl, Shift and a count of 2 the script
    // reads Ctrl down, Shift down, key down, key down as a repeat, key up, Shift up, Ctrl up.
    for (int i = 0; i < std::max(repeat, 1); ++i) ScriptInput(KeyEvent(InputKind::KeyDown, vk, i > 0));
    ScriptInput(KeyEvent(InputKind::KeyUp, vk));
    for (int i = 2; i >= 0; --i)
        if (held[i]) ScriptInput(KeyEvent(InputKind::KeyUp, modifiers[i]));
}

// Each character becomes key down, character, key up, or the character alone when KeyForChar knows
// no key, as for '!'. No Shift is pressed for capitals: 'a' and 'A' share a key and differ only in
// the character event. A carriage return followed by a line feed types Return twice.
void ScriptText(const std::string& text) {
    for (char raw : text) {
        const BYTE c = BYTE(raw == '\n' ? '\r' : raw);
        const UINT vk = KeyForChar(c);
        if (vk) {
            InputEvent down = KeyEvent(InputKind::KeyDown, vk);
            down.charFollows = true;
            ScriptInput(down);
        }
        InputEvent ch{InputKind::Char};
        ch.character = c;
        ScriptInput(ch);
        if (vk) ScriptInput(KeyEvent(InputKind::KeyUp, vk));
    }
}

InputEvent MouseEventAt(HWND hwnd, InputKind kind, int16_t clientX, int16_t clientY, MouseButton button) {
    POINT p{clientX, clientY};
    ClientToScreen(hwnd, &p);
    InputEvent ev{kind};
    ev.x = p.x;
    ev.y = p.y;
    ev.button = button;
    return ev;
}

// The screen point is fixed now; if the window moves before the script is pulled, the event stays
// at the old place.
void ScriptMouseAt(HWND hwnd, InputKind kind, int16_t clientX, int16_t clientY, MouseButton button) {
    ScriptInput(MouseEventAt(hwnd, kind, clientX, clientY, button));
}
