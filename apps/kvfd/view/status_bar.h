// The viewer's status line: a child window of the program's own class that
// shows one line of text. It is also where the program posts its commands to
// itself, so that they run from the message loop and not from inside input
// translation.
#pragma once
#include <functional>
#include <string>

#include "kv16/types.h"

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
    // One line of the system font with a margin above and below.
    int16_t Height() const { return height_; }
    // Repaints only when the text changed.
    void SetText(const std::string& text);
    const std::string& Text() const { return text_; }
    // The handler receives `command` when the message loop dispatches it.
    bool Post(UINT command) const;

private:
    static LRESULT Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Paint();

    HWND window_ = 0;
    int16_t height_ = 0;
    std::string text_;
    CommandHandler handler_;
};
