/*
 * Borrows the display SDL holds for an X11 window and looks for input on it without blocking.
 */
#include "sdl_x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

X11Connection::X11Connection(SDL_Window* window) {
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (window && SDL_GetWindowWMInfo(window, &wm) && wm.subsystem == SDL_SYSWM_X11) display_ = wm.info.x11.display;
}

int X11Connection::Fd() const { return display_ ? ConnectionNumber(display_) : -1; }

bool X11Connection::InputMayWait() const {
    // Events already in Xlib's queue have left the socket, so poll alone would miss them.
    if (!display_ || XEventsQueued(display_, QueuedAlready) > 0) return true;
    pollfd connection{ConnectionNumber(display_), POLLIN, 0};
    return ::poll(&connection, 1, 0) != 0;  // an error too: SDL's own look tells
}
