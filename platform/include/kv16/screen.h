// The platform's screen and input, as front ends and tests see them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "kv16/types.h"

// The screen is one surface of 0x00RRGGBB pixels, row-major.
struct ScreenView {
    int width = 0, height = 0;
    const uint32_t* pixels = nullptr;
};
ScreenView GetScreen();

// ---- What changed since the last frame (a platform extension) ----------------
// A front end that sends only what changed takes this each frame: the moves
// of screen pixels (ScrollWindow) in the order made, then the rectangles
// that may differ after them, where they are now. Replaying the moves on the
// frame it showed and comparing the rectangles brings that frame up to the
// screen. A new screen comes whole.
struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
// The pixels of each rectangle of `to` came from it offset by (-dx, -dy),
// all read before any is written; `source` holds them all.
struct ScreenMove {
    ScreenRect source;
    int dx = 0, dy = 0;
    std::vector<ScreenRect> to;
};
struct ScreenDamage {
    bool whole = false;
    std::vector<ScreenMove> moves;
    std::vector<ScreenRect> drawn;
};
ScreenDamage TakeScreenDamage();
// A frame of the screen's size held elsewhere: `pitch` pixels from a row to the next.
struct FramePixels {
    uint32_t* pixels = nullptr;
    size_t pitch = 0;
    int width = 0, height = 0;
};
// The move made on `frame` as it was made on the screen.
void ReplayScreenMove(const FramePixels& frame, const ScreenMove& move);
// Pixel of the screen as a COLORREF (0x00BBGGRR), for tests.
COLORREF ScreenPixel(int x, int y);
// Writes a PNG (libpng) of a screen rectangle; false with a reason on failure.
bool WriteScreenPng(const std::string& path, const RECT& screenArea, std::string* error = nullptr);
// PNG of a window's client area: pixel x, y of the PNG is client pixel x, y.
bool WriteClientPng(HWND hwnd, const std::string& path, std::string* error = nullptr);

// ---- Input sources ------------------------------------------------------------
// User input enters the queue as posted messages: scripted events, then the
// front end's input (kv16/frontend.h), asked for whenever the queue runs dry.
enum class InputKind { KeyDown, KeyUp, Char, MouseMove, MouseDown, MouseUp, MouseDblClk };
enum class MouseButton { Left, Right };
struct InputEvent {
    InputKind kind;
    UINT virtualKey = 0;   // keys
    BYTE character = 0;    // Char
    bool repeat = false;   // key down auto-repeat
    bool charFollows = false;  // key down of typed text: its Char event follows, no WM_CHAR from translation
    int16_t x = 0, y = 0;  // mouse: screen coordinates
    MouseButton button = MouseButton::Left;
};
// Delivers one event as the platform would (hit testing, capture, focus).
void InjectInput(const InputEvent& ev);
// The pointer's current screen position and button state.
POINT GetCursorPosition();

// Scripted input: a FIFO of events consulted when the queue runs dry.
void ScriptInput(const InputEvent& ev);
void ScriptKeyPress(UINT vk, bool ctrl = false, bool shift = false, bool alt = false, int repeat = 1);
void ScriptText(const std::string& text);
bool ScriptInputPending();
void ClearScriptedInput();
// Mouse event at client coordinates of a window (converted to the screen now).
InputEvent MouseEventAt(HWND hwnd, InputKind kind, int16_t clientX, int16_t clientY,
                        MouseButton button = MouseButton::Left);
void ScriptMouseAt(HWND hwnd, InputKind kind, int16_t clientX, int16_t clientY,
                   MouseButton button = MouseButton::Left);

// ---- Platform clock -------------------------------------------------------------
// A monotonic millisecond clock (GetTickCount). Tests may switch to a virtual
// clock that moves only when advanced; a blocking GetMessage waiting for a
// timer then jumps it to the timer's due time.
void UseVirtualClock(bool on);
void AdvanceClock(DWORD ms);
