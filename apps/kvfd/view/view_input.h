// What the viewer's front end reports of the user's input before the
// platform sees it, so that the program can take its own shortcuts; and
// the feed that applies the program's filters to a front end's input and
// hands the platform what is left, one event at a time.
#pragma once
#include <deque>
#include <functional>
#include <string>

#include "kv16/screen.h"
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
    std::function<void(int clicks)> sideWheel;  // positive: to the right
    std::function<void(int width, int height)> resized;  // the new screen size
    std::function<void(const std::string& path)> dropped;
    std::function<void()> quit;
    // The platform's clipboard text (Windows ANSI) after a copy; the desktop's
    // clipboard has it already.
    std::function<void(const std::string& ansi)> copied;
    std::function<void()> beeped;
    // The viewer has handled every input up to the n-th sync key and shown
    // the screen (tests wait for it instead of sleeping).
    std::function<void(unsigned n)> caughtUp;
    // The viewer's workers (a search, the overview's scan) have not all
    // answered yet: it has not caught up.
    std::function<bool()> busy;
    // The file watch may have news (called on the program's thread).
    std::function<void()> fileNews;
    // The screen is shown and the viewer is about to wait (for input, or
    // while busy outside the loop): what it has written may go out now.
    std::function<void()> waiting;
};

// Keys whose press is followed by a text event of its own (with Ctrl or Alt, none).
bool TypesText(UINT vk, bool ctrlOrAlt);

// Input on its way to the platform: keys and text pass the program's
// filters as they are queued, so a front end queues an event only when the
// platform asks for the next one.
class InputFeed {
public:
    void Attach(const FrontendEvents* events) { events_ = events; }
    // A key as the front end read it; `repeat` for auto-repeat.
    void Key(const KeyPress& key, bool repeat = false);
    // Text typed, in Windows ANSI.
    void Text(const std::string& ansi);
    // Mouse input, as the platform takes it.
    void Push(const InputEvent& event) { pending_.push_back(event); }
    bool Empty() const { return pending_.empty(); }
    // The next event for the platform; false when there is none.
    bool Next(InputEvent& out);

private:
    const FrontendEvents* events_ = nullptr;
    std::deque<InputEvent> pending_;
};
