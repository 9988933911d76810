// The descriptor of the X server connection behind an SDL window, for a
// wait that polls it beside descriptors of the viewer's own.
#pragma once

struct SDL_Window;

// -1 when the window is not an X11 one.
int X11ConnectionFd(SDL_Window* window);
