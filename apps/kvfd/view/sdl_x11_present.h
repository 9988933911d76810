// The frame sent to an SDL window's X server without SDL's present, which
// waits for the server after every frame (XSync): through a connection of
// its own, moved pixels are moved by the server (XCopyArea of the window
// onto itself) and only the drawn rectangles are put, from a shared-memory
// image; the next frame waits for the server to have read that image (a
// completion event), which it has long done by then. Where the display has
// no shared memory or the window's pixels are not 0x00RRGGBB, Open fails
// and SDL presents.
#pragma once
#include <memory>

#include "kv16/screen.h"

struct SDL_Window;

class X11Present {
public:
    X11Present();
    X11Present(const X11Present&) = delete;
    X11Present& operator=(const X11Present&) = delete;
    ~X11Present();

    bool Open(SDL_Window* window);
    bool IsOpen() const;
    // Before the window goes: the connection closes, every put read.
    void Close();
    // Whether a move read pixels the window did not hold (it was covered):
    // the next frame should be whole. The server's answers are read here and
    // at the next frame; nothing else comes on the connection, so the idle
    // wait need not poll it.
    bool TakeLostPixels();
    // The screen in a window of windowWidth x windowHeight at scale 1: all
    // of it when `whole` (black beyond the screen), else what `damage` says.
    // False when it could not (the image could not be made): SDL presents
    // from then on, the whole frame first.
    bool Present(const ScreenView& screen, const ScreenDamage& damage, bool whole, int windowWidth, int windowHeight);

private:
    struct Connection;  // what Xlib holds
    std::unique_ptr<Connection> x_;
};
