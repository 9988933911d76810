// Whether the face asked for is installed, found on a thread of its own:
// fontconfig reads its configuration and caches (a few milliseconds) while
// the main thread connects to the display.
#pragma once
#include <future>
#include <string>

class FontCheck {
public:
    // Starts the look-up. Until Installed() has answered, the caller leaves
    // the platform's fonts alone.
    explicit FontCheck(const std::string& face);
    FontCheck(const FontCheck&) = delete;
    FontCheck& operator=(const FontCheck&) = delete;
    ~FontCheck();

    // Waits for the answer; asked once.
    bool Installed();

private:
    std::future<bool> installed_;
};
