// What an action leaves for the status bar: nothing, or a message that takes
// the place of the last action's (empty clears it), with a beep or a line on
// standard error as well. Features return it; the program alone shows it.
#pragma once
#include <string>
#include <utility>

struct StatusNote {
    bool says = false;
    std::string text;
    bool beep = false;
    bool warn = false;  // also written to standard error

    static StatusNote Keep() { return {}; }
    static StatusNote Say(std::string text) { return {true, std::move(text), false, false}; }
    static StatusNote Beep(std::string text) { return {true, std::move(text), true, false}; }
    static StatusNote Warn(std::string text) { return {true, std::move(text), false, true}; }
};
