/*
 * Puts a filter in front of Xlib's process-wide error handler.
 */
#include "sdl_x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>


namespace {

XErrorHandler previousHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return previousHandler ? previousHandler(display, error) : 0;
}

}  // namespace

void LetLateWakeupsPass() {
    // Installed once: a second call would make OnXError its own previous handler and recurse.
    if (!previousHandler) previousHandler = XSetErrorHandler(OnXError);
}
