// What the viewer's front end reports of the user's input before the
// platform sees it, so that the program can take its own shortcuts.
#pragma once
#include <functional>
#include <string>

#include "kv16/types.h"

struct KeyPress {
    UINT virtualKey = 0;
    bool down = true;
    bool ctrl = false, shift = false, alt = false;
};

struct FrontendEvents {
    // The key to deliver to the platform; 0 when the program took it.
    std::function<UINT(const KeyPress&)> key;
    // Typed text in Windows ANSI; true when the program took it.
    std::function<bool(const std::string&)> text;
    std::function<void(int clicks)> wheel;  // positive: away from the user
    std::function<void(int width, int height)> resized;  // the new screen size
    std::function<void(const std::string& path)> dropped;
    std::function<void()> quit;
    // The platform's clipboard text (Windows ANSI) after a copy; the desktop's
    // clipboard has it already.
    std::function<void(const std::string& ansi)> copied;
    std::function<void()> beeped;
};
