// What an X window shows, read back from the X server, apart from the tests
// so that Xlib's macros stay out of them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The window's top-left width x height pixels as 0x00RRGGBB, row-major;
// false with the reason when the server or the window cannot be read.
bool ReadWindowPixels(const std::string& display, const std::string& windowId, int width, int height,
                      std::vector<uint32_t>* pixels, std::string* why);

// A window of the test's own inside `windowId` at (x, y), width x height,
// covering that part of it until destroyed; `error` says why when it could
// not be shown.
class CoveringWindow {
public:
    CoveringWindow(const std::string& display, const std::string& windowId, int x, int y, int width, int height);
    ~CoveringWindow();
    CoveringWindow(const CoveringWindow&) = delete;
    CoveringWindow& operator=(const CoveringWindow&) = delete;
    std::string error;

private:
    struct _XDisplay* server_ = nullptr;
    unsigned long window_ = 0;
};
