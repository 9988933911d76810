/*
 * Plays keys and mouse actions from a script into the current control and prints the clipboard's
 * text. Key and mouse lines are checked in full, then asked for with AllowInput, then handed to
 * the scripted input; only after that are messages dispatched, so a bad line sends nothing.
 * Usually the host's pump runs the queue, but a drag outside the window uses DeliverMoveOnly,
 * because pumping would also run the scrolling it starts.
 */
#include "input_commands.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "kv16/kernel.h"
#include "kv16/screen.h"
#include "kv16/user.h"
#include "script_runner.h"

namespace {

struct NamedKey {
    const char* name;
    UINT vk;
};
constexpr NamedKey kKeys[] = {
    {"Up", VK_UP},         {"Down", VK_DOWN},         {"Left", VK_LEFT},     {"Right", VK_RIGHT},
    {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT},     {"Home", VK_HOME},     {"End", VK_END},
    {"Insert", VK_INSERT}, {"Tab", VK_TAB},           {"Enter", VK_RETURN},  {"Escape", VK_ESCAPE},
};

// A vk of 0 means that no key has been found.
struct KeyStroke {
    UINT vk = 0;
    bool ctrl = false, shift = false, alt = false;
};

bool TakePrefix(std::string_view* text, std::string_view prefix) {
    // Something must follow the prefix, so "Ctrl+" alone is not taken apart and ends up as an
    // unknown key.
    if (text->size() <= prefix.size() || text->substr(0, prefix.size()) != prefix) return false;
    text->remove_prefix(prefix.size());
    return true;
}

// The key that types a character (letters and digits are their own keys).
UINT KeyOfCharacter(char c) {
    // A letter's key code is its capital, so a and A both give the key A; Shift has to be asked
    // for with its prefix.
    const unsigned char u = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
    if (std::isalnum(u)) return u;
    return c == ' ' ? VK_SPACE : 0;
}

bool ParseKey(std::string_view text, KeyStroke* key) {
    // Goes round until a pass takes no prefix, so their order is free: for Shift+Ctrl+Up the first
    // pass takes Shift+ and the second Ctrl+.
    for (bool more = true; more;) {
        more = false;
        if (TakePrefix(&text, "Ctrl+")) more = key->ctrl = true;
        if (TakePrefix(&text, "Shift+")) more = key->shift = true;
        if (TakePrefix(&text, "Alt+")) more = key->alt = true;
    }
    // Names must match exactly, including capitals; what is left can only be a single character.
    for (const NamedKey& k : kKeys)
        if (text == k.name) return key->vk = k.vk, true;
    if (text.size() == 1) key->vk = KeyOfCharacter(text[0]);
    return key->vk != 0;
}

// "x3" -> 3.
bool ParseRepeat(const Token& t, int* count) {
    if (t.quoted || t.text.size() < 2 || t.text[0] != 'x') return false;
    int n = 0;
    for (char c : t.text.substr(1)) {
        // The limit is tested before a digit is added, so n ends at 1000009 at most and cannot
        // overflow.
        if (!std::isdigit(static_cast<unsigned char>(c)) || n > 100000) return false;
        n = n * 10 + (c - '0');
    }
    *count = n;
    // x0 is refused, as a key is pressed at least once.
    return n >= 1;
}

bool Outside(HWND hwnd, int32_t x, int32_t y) {
    RECT client;
    GetClientRect(hwnd, &client);
    // The right and bottom edges are already outside: a client 100 wide has x from 0 to 99.
    return x < client.left || y < client.top || x >= client.right || y >= client.bottom;
}

// Dispatches until the scripted move has reached its window, and no
// further: the auto-scroll it may start stays in the queue.
void DeliverMoveOnly() {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        // Leaves the loop without dispatching anything more once the program is asked to quit.
        if (msg.message == WM_QUIT) return;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        // A move seen while scripted input is still pending may not be the last one, so the loop
        // goes on.
        if (msg.message == WM_MOUSEMOVE && !ScriptInputPending()) return;
    }
}

}  // namespace

void KeyCommand(ScriptRunner& r, const ScriptLine& line) {
    kvhost::Control* c = r.Current();
    if (!c) return r.ScriptError(line, "no current control");
    KeyStroke key;
    const std::string& name = line.tokens[1].text;
    // A printable character with no key of its own (punctuation) is typed.
    const bool typed = !line.tokens[1].quoted && name.size() == 1 && !ParseKey(name, &key) &&
                       std::isprint(static_cast<unsigned char>(name[0]));
    // A quoted word is not a key. For a semicolon the parse above failed, so it is typed; for the
    // letter a it succeeded, and parsing again gives the same key. Longer names are parsed only
    // here.
    if (!typed && (line.tokens[1].quoted || !ParseKey(name, &key)))
        return r.ScriptError(line, "unknown key " + line.tokens[1].written);
    int repeat = 1;
    if (line.tokens.size() > 2 && !ParseRepeat(line.tokens[2], &repeat))
        return r.ScriptError(line, "bad repeat " + line.tokens[2].written + " (xN)");
    // Asks for all repeats at once, so a refused line does not press some of them.
    if (!r.AllowInput(repeat)) return;
    // Keys go to the window that has the focus, which may be another control's.
    SetFocus(c->Window());
    if (typed)
        ScriptText(std::string(size_t(repeat), name[0]));
    else
        ScriptKeyPress(key.vk, key.ctrl, key.shift, key.alt, repeat);
    kvhost::Host::Instance().Pump();
}

void MouseCommand(ScriptRunner& r, const ScriptLine& line) {
    kvhost::Control* c = r.Current();
    if (!c) return r.ScriptError(line, "no current control");
    const std::string& action = line.tokens[1].text;
    InputKind kind;
    if (action == "down") {
        kind = InputKind::MouseDown;
    } else if (action == "move") {
        kind = InputKind::MouseMove;
    } else if (action == "up") {
        kind = InputKind::MouseUp;
    } else {
        return r.ScriptError(line, "mouse needs down, move or up, not " + line.tokens[1].written);
    }
    int32_t x, y;
    if (!r.Number(line, 2, &x) || !r.Number(line, 3, &y)) return;
    // Negative coordinates are allowed, because a drag may leave the window to the left or above.
    // The limits keep the casts below from changing the value.
    if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX)
        return r.ScriptError(line, "coordinates beyond 16 bits");
    if (!r.AllowInput(1)) return;
    const HWND hwnd = c->Window();
    ScriptMouseAt(hwnd, kind, int16_t(x), int16_t(y));
    // A drag held outside the window keeps scrolling through the queue
    // until the next pump or input.
    if (kind == InputKind::MouseMove && GetCapture() == hwnd && Outside(hwnd, x, y)) return DeliverMoveOnly();
    kvhost::Host::Instance().Pump();
}

void ClipboardCommand(ScriptRunner& r, const ScriptLine&) {
    std::string text;
    bool found = false;
    if (OpenClipboard(0)) {
        if (const HANDLE block = GetClipboardData(CF_TEXT)) {
            const char* bytes = static_cast<const char*>(FarToNative(GlobalLock(block)));
            // The block can be larger than its text, and GlobalSize stops the search if there is
            // no closing zero.
            if (bytes) text.assign(bytes, strnlen(bytes, GlobalSize(block)));
            GlobalUnlock(block);
            // Set even if the lock gave no bytes, so the line then shows an empty text and not
            // none.
            found = true;
        }
        // An open clipboard would keep other windows from using it.
        CloseClipboard();
    }
    r.Out().Line(found ? ClipboardLine(text) : NoClipboardLine());
}
