// The X server connection behind an SDL window, for a wait that polls it
// beside descriptors of the viewer's own and for a look at whether input
// waits before asking SDL for it.
#pragma once

struct SDL_Window;
struct _XDisplay;

class X11Connection {
public:
    X11Connection() = default;
    // Not connected when the window is not an X11 one.
    explicit X11Connection(SDL_Window* window);
    bool Connected() const { return display_ != nullptr; }
    // -1 when not connected.
    int Fd() const;
    // Whether input may wait that SDL has not taken: events Xlib has read
    // already (a sync reads them) or bytes on the connection. True when not
    // connected.
    bool InputMayWait() const;

private:
    _XDisplay* display_ = nullptr;
};
