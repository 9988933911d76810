// The transcript of a session: one line per thing that happened.
#pragma once
#include <cstdio>
#include <string>

class Transcript {
public:
    explicit Transcript(std::FILE* out) : out_(out) {}
    void Line(const std::string& text);
    // Also copies every line to a file (the viewer's --transcript).
    bool CopyTo(const std::string& path);
    ~Transcript();

private:
    std::FILE* out_;
    std::FILE* copy_ = nullptr;
};
