// The viewer's status bar: a child window of the program's own class that
// shows a text, wrapped onto as many rows as it needs (six at most, the last
// cut with "..."). It is also where the program posts its commands to
// itself, so that they run from the message loop and not from inside input
// translation.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "kv16/types.h"

template <class Owner>
class OwnedWindows;

class StatusBar {
public:
    using CommandHandler = std::function<void(UINT command)>;

    StatusBar() = default;
    StatusBar(const StatusBar&) = delete;
    StatusBar& operator=(const StatusBar&) = delete;
    ~StatusBar();

    // A child of `parent` along its bottom edge; false when the window cannot be made.
    bool Create(HWND parent, CommandHandler handler);
    HWND Window() const { return window_; }
    // The rows of the text at that width, in the system font, with a margin
    // above and below.
    int16_t HeightFor(int16_t width) const;
    // Repaints only when the text changed.
    void SetText(const std::string& text);
    const std::string& Text() const { return text_; }
    // The handler receives `command` when the message loop dispatches it.
    bool Post(UINT command) const;
    // The handler receives `command` every `everyMs` while the queue is idle.
    bool Repeat(UINT command, UINT everyMs) const;
    void StopRepeating(UINT command) const;

private:
    friend class OwnedWindows<StatusBar>;
    // The window's messages besides its paint; false for the default's.
    bool Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void Paint();
    std::vector<std::string> Rows(int16_t width) const;

    HWND window_ = 0;
    int16_t rowHeight_ = 0;
    std::string text_;
    CommandHandler handler_;
};
