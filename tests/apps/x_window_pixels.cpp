/*
 * Opens its own connection to the X server, either to read back part of a window given by a
 * decimal id or to lay a plain child window over part of it. Reading goes through connection,
 * window and size checks before it asks for the image and unpacks it pixel by pixel. The covering
 * window lasts as long as its connection, so the object holds that open, while the reader closes
 * its own on return.
 */
#include "x_window_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>

bool ReadWindowPixels(const std::string& display, const std::string& windowId, int width, int height,
                      std::vector<uint32_t>* pixels, std::string* why) {
    const std::unique_ptr<Display, int (*)(Display*)> server(XOpenDisplay(display.c_str()), XCloseDisplay);
    if (!server) return *why = "cannot open display " + display, false;
    const Window window = std::strtoul(windowId.c_str(), nullptr, 10);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(server.get(), window, &attributes)) return *why = "no window " + windowId, false;
    // XGetImage on an area outside the window is an X protocol error, which by default ends the
    // process, so a window smaller than the request is turned down here.
    if (attributes.width < width || attributes.height < height)
        return *why = "the window is " + std::to_string(attributes.width) + "x" + std::to_string(attributes.height),
               false;
    const auto destroy = [](XImage* image) { XDestroyImage(image); };  // a macro in Xutil.h
    const std::unique_ptr<XImage, decltype(destroy)> image(
        XGetImage(server.get(), window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap), destroy);
    if (!image) return *why = "cannot read the window's pixels", false;
    pixels->resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            (*pixels)[size_t(y) * size_t(width) + size_t(x)] = uint32_t(XGetPixel(image.get(), x, y)) & 0xFFFFFF;
    return true;
}

CoveringWindow::CoveringWindow(const std::string& display, const std::string& windowId, int x, int y, int width,
                               int height) {
    server_ = XOpenDisplay(display.c_str());
    if (!server_) {
        error = "cannot open display " + display;
        return;
    }
    const Window parent = std::strtoul(windowId.c_str(), nullptr, 10);
    const int screen = DefaultScreen(server_);
    window_ = XCreateSimpleWindow(server_, parent, x, y, unsigned(width), unsigned(height), 0,
                                  BlackPixel(server_, screen), WhitePixel(server_, screen));
    XMapRaised(server_, window_);
    // Xlib buffers requests; the sync makes the server handle the create and the map before the
    // constructor returns.
    XSync(server_, False);
}

// Closing the connection takes its window (which may be gone with the viewer's).
CoveringWindow::~CoveringWindow() {
    if (server_) XCloseDisplay(server_);
}
