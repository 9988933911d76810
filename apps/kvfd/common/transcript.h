// The transcript of a session: one line per thing that happened.
#pragma once
#include <cstdio>
#include <string>

#include "kvhost/host.h"

class Transcript {
public:
    explicit Transcript(std::FILE* out) : out_(out) {}
    void Line(const std::string& text);
    // Also copies every line to a file (the viewer's --transcript).
    bool CopyTo(const std::string& path);
    // From now on (before any line) lines wait for Flush instead of going
    // out one write each: a viewer lets them out when it waits for input.
    void HoldLines();
    void Flush();
    ~Transcript();

private:
    std::FILE* out_;
    std::FILE* copy_ = nullptr;
    bool held_ = false;
};

// The lines every front end writes, so `kvfd run` and the viewer read alike.
std::string EventLine(const std::string& event);                // event NAME
std::string ErrorLine(const kvhost::PropError& error);          // error N: TEXT
std::string PropertyLine(const std::string& name, kvhost::PropType type,
                         const kvhost::Value& value);           // NAME = VALUE
std::string ClipboardLine(const std::string& text);             // clipboard = "TEXT"
inline const char* NoClipboardLine() { return "clipboard = none"; }
inline const char* BeepLine() { return "beep"; }
