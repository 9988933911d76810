// The viewer's SDL2 window: it shows the platform's screen, turns SDL's
// keyboard and mouse events into platform input (through the input source,
// so nested message loops pull from it too) and waits for input when the
// platform's queue is idle.
//
// With KVFD_VIEW_FIRST_FRAME set in the environment, the first time the
// viewer waits for the user it writes "kvfd: first frame at SECONDS" (the
// wall clock, CLOCK_REALTIME) to standard error: the frame on screen then is
// the file opened; with the value "quit" it then closes as the window would.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "changed_rows.h"
#include "kv16/screen.h"
#include "sdl_x11_connection.h"
#include "sdl_x11_present.h"
#include "view_input.h"
#include "view_options.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;
union SDL_Event;

class SdlFrontend {
public:
    // False with the reason when neither X11 nor Wayland is there to show a window.
    static bool DisplayAvailable(std::string* why);

    SdlFrontend() = default;
    SdlFrontend(const SdlFrontend&) = delete;
    SdlFrontend& operator=(const SdlFrontend&) = delete;
    ~SdlFrontend();

    // A window of screenWidth x screenHeight screen pixels, each scale x scale,
    // drawn the way `renderer` asks.
    bool Open(const std::string& title, int screenWidth, int screenHeight, int scale, RendererKind renderer,
              std::string* why);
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
    // Called once, when the first frame has been shown.
    void AfterFirstFrame(std::function<void()> then) { afterFirstFrame_ = std::move(then); }
    // A call any thread may make: the idle wait ends and the program hears
    // FrontendEvents::fileNews (after Open).
    std::function<void()> FileNewsWaker() const;

private:
    // The desktop's clipboard, in UTF-8.
    void SetClipboardText(const std::string& utf8);
    bool NextInput(InputEvent& out);
    bool MayHaveEvents() const;
    bool WaitForInput();
    bool TakeFileNews();
    void Translate(const SDL_Event& event);
    void TranslateKey(const SDL_Event& event);
    void TranslateMouse(const SDL_Event& event);
    void TranslateWheel(const SDL_Event& event);
    void TranslateWindow(const SDL_Event& event);
    bool OpenRenderer(RendererKind renderer);
    void Present();
    void MarkDirty();
    void PresentIfDue();
    void PresentThroughRenderer(const ScreenView& screen);
    // `damage`: what the platform changed on the screen since the last frame.
    void PresentOnSurface(const ScreenView& screen, const ScreenDamage& damage);
    // The rows that changed since the last frame shown, as full-width bands
    // in screen pixels; the last frame is brought up to date.
    std::vector<SDL_Rect> TakeChangedRows(const ScreenView& screen, const ScreenDamage& damage);
    bool HoldsTheFrameItself(const SDL_Surface* target) const;
    void PresentInPlace(const ScreenView& screen, SDL_Surface* target, const ScreenDamage& damage);
    void ForgetFrameCopy();
    static void FillBeyondScreen(SDL_Surface* target, int width, int height);
    static std::vector<SDL_Rect> Rects(const std::vector<RowBand>& bands, int width);
    void ReportFirstFrame();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;  // none: the window surface
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    std::vector<uint32_t> shown_;  // the last frame on the window surface, unless it holds it itself
    int shownWidth_ = 0, shownHeight_ = 0;
    SDL_Surface* shownSurface_ = nullptr;  // the window surface that frame went to
    int scale_ = 1;
    bool dirty_ = true, attached_ = false;
    bool wholeFrame_ = true;       // the window lost what it showed (exposed, resized)
    bool firstFrameDone_ = false;
    std::function<void()> afterFirstFrame_;
    bool altKeyDown_ = false;  // the last key press had Alt: the platform makes its character
    uint32_t newsEvent_ = uint32_t(-1);  // SDL's user event type for fileNews
    bool newsPending_ = false;           // taken from the queue ahead of the idle wait
    X11Connection x11_;                  // not connected: not X11
    X11Present x11Present_;              // open: frames go to X11 without SDL
    int xFd_ = -1;                       // the X connection, polled by the idle wait
    int newsFd_ = -1;                    // an eventfd: the file watch's news, on X11
    uint32_t dirtySince_ = 0;  // when the screen changed after the last frame shown
    unsigned syncKeys_ = 0, syncKeysTold_ = 0;  // releases of the sync key: seen, told handled
    InputFeed feed_;
    FrontendEvents events_;
};
