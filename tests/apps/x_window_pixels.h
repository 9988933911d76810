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
