// The viewer's SDL2 window: it shows the platform's screen, turns SDL's
// keyboard and mouse events into platform input (through the input source,
// so nested message loops pull from it too) and waits for input when the
// platform's queue is idle.
#pragma once
#include <cstdint>
#include <string>

#include "kv16/screen.h"
#include "view_input.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

class SdlFrontend {
public:
    // False with the reason when neither X11 nor Wayland is there to show a window.
    static bool DisplayAvailable(std::string* why);

    SdlFrontend() = default;
    SdlFrontend(const SdlFrontend&) = delete;
    SdlFrontend& operator=(const SdlFrontend&) = delete;
    ~SdlFrontend();

    // A window of screenWidth x screenHeight screen pixels, each scale x scale.
    bool Open(const std::string& title, int screenWidth, int screenHeight, int scale, std::string* why);
    // Installs the platform's front-end hooks: screen changes, the input, the
    // idle wait, the clipboard mirrored to the desktop's, beeps.
    void Attach(FrontendEvents events);
    void Detach();
    void SetTitle(const std::string& title);
    // While the program is busy outside the message loop: takes only SDL's
    // window events (input stays queued for later) and shows the screen.
    void KeepPresenting();
    // Shows the screen if it changed, then waits up to `ms` for input.
    void WaitFor(uint32_t ms);
    // The shortest time between two shown frames.
    static constexpr uint32_t kFrameMs = 16;

private:
    // The desktop's clipboard, in UTF-8.
    void SetClipboardText(const std::string& utf8);
    bool NextInput(InputEvent& out);
    bool WaitForInput();
    void Translate(const SDL_Event& event);
    void TranslateKey(const SDL_Event& event);
    void TranslateMouse(const SDL_Event& event);
    void TranslateWindow(const SDL_Event& event);
    void Present();
    void PresentIfDue();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    int scale_ = 1;
    bool dirty_ = true, attached_ = false;
    bool altKeyDown_ = false;  // the last key press had Alt: the platform makes its character
    uint32_t lastPresent_ = 0;
    unsigned syncKeys_ = 0, syncKeysTold_ = 0;  // releases of the sync key: seen, told handled
    InputFeed feed_;
    FrontendEvents events_;
};
