#include "sdl_frontend.h"

#include <utility>

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "kv16/frontend.h"
#include "kv16/user.h"
#include "cp1252_utf8.h"
#include "sdl_x11_connection.h"
#include "sdl_x11_errors.h"
#include "sdl_x11_present.h"

namespace {

// An idle wait lasts until the platform's next timer (a file watch's tick,
// a scroll bar's repeat), and no longer than this.
constexpr uint32_t kLongestWaitMs = 50;
constexpr uint32_t kPresentEveryMs = SdlFrontend::kFrameMs;  // while the queue stays busy
constexpr int kMaxScreenSide = 4096;
// Changed rows this close together go to the display as one band: fewer
// requests, a few unchanged rows sent again.
constexpr int kJoinGapRows = 8;

struct KeyMapping {
    SDL_Keycode sdl;
    UINT vk;
};

constexpr KeyMapping kKeys[] = {
    {SDLK_UP, VK_UP},         {SDLK_DOWN, VK_DOWN},         {SDLK_LEFT, VK_LEFT},     {SDLK_RIGHT, VK_RIGHT},
    {SDLK_PAGEUP, VK_PRIOR},  {SDLK_PAGEDOWN, VK_NEXT},     {SDLK_HOME, VK_HOME},     {SDLK_END, VK_END},
    {SDLK_INSERT, VK_INSERT}, {SDLK_DELETE, VK_DELETE},     {SDLK_TAB, VK_TAB},       {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN}, {SDLK_ESCAPE, VK_ESCAPE},   {SDLK_BACKSPACE, VK_BACK}, {SDLK_SPACE, VK_SPACE},
    {SDLK_LCTRL, VK_CONTROL}, {SDLK_RCTRL, VK_CONTROL},     {SDLK_LSHIFT, VK_SHIFT},  {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LALT, VK_MENU},     {SDLK_RALT, VK_MENU},
};

// The platform's virtual key of an SDL key; 0 when it has none.
UINT VirtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return UINT('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return UINT('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return UINT(VK_F1 + (key - SDLK_F1));
    for (const KeyMapping& m : kKeys)
        if (m.sdl == key) return m.vk;
    return 0;
}

// A key that does nothing but be counted: tests press it after their input
// and wait for the viewer to have caught up with it.
constexpr SDL_Keycode kSyncKey = SDLK_PAUSE;

int16_t ToScreen(int windowPixel, int scale) { return int16_t(std::clamp(windowPixel / scale, -32000, 32000)); }

}  // namespace

bool SdlFrontend::DisplayAvailable(std::string* why) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    *why = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
    return false;
}

SdlFrontend::~SdlFrontend() {
    Detach();
    x11Present_.Close();  // while its window is still there
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (window_ || renderer_) SDL_Quit();
    if (newsFd_ >= 0) ::close(newsFd_);
}

bool SdlFrontend::Open(const std::string& title, int screenWidth, int screenHeight, int scale, RendererKind renderer,
                       std::string* why) {
    scale_ = std::max(scale, 1);
    // Else SDL makes the window surface through an accelerated renderer, which
    // loads GL (and under a software GL, Mesa's LLVM).
    if (renderer != RendererKind::Accelerated) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    LetLateWakeupsPass();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *why = std::string("cannot start SDL: ") + SDL_GetError();
        return false;
    }
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, screenWidth * scale_,
                               screenHeight * scale_, SDL_WINDOW_RESIZABLE);
    if (!window_ || !OpenRenderer(renderer)) {
        *why = std::string("cannot open a window: ") + SDL_GetError();
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // whole screen pixels, no blur
    SDL_StartTextInput();
    newsEvent_ = SDL_RegisterEvents(1);
    x11_ = X11Connection(window_);
    xFd_ = x11_.Fd();
    if (!renderer_ && scale_ == 1) x11Present_.Open(window_);
    if (xFd_ >= 0) newsFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return true;
}

bool SdlFrontend::OpenRenderer(RendererKind renderer) {
    switch (renderer) {
    case RendererKind::Surface:
        if (SDL_GetWindowSurface(window_)) return true;
        // A video driver without a surface of its own (Wayland) has only GL.
        std::fprintf(stderr, "kvfd: no window surface (%s); using the accelerated renderer\n", SDL_GetError());
        return OpenRenderer(RendererKind::Accelerated);
    case RendererKind::Software: renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE); break;
    case RendererKind::Accelerated: renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED); break;
    }
    return renderer_ != nullptr;
}

void SdlFrontend::Attach(FrontendEvents events) {
    events_ = std::move(events);
    feed_.Attach(&events_);
    attached_ = true;
    MarkDirty();
    SetFrontendHooks({
        .screenChanged = [this] { MarkDirty(); },
        .nextInput = [this](InputEvent& out) { return NextInput(out); },
        .idle = [this] { return WaitForInput(); },
        .clipboardChanged =
            [this](const char* text) {
                const std::string ansi = text ? text : "";
                SetClipboardText(PlatformToDesktop(ansi));
                if (events_.copied) events_.copied(ansi);
            },
        .beep = [this](UINT) { if (events_.beeped) events_.beeped(); },
    });
}

void SdlFrontend::Detach() {
    if (!attached_) return;
    attached_ = false;
    SetFrontendHooks({});
}

void SdlFrontend::SetTitle(const std::string& title) {
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

void SdlFrontend::SetClipboardText(const std::string& utf8) {
    if (window_) SDL_SetClipboardText(utf8.c_str());
}

// One SDL event at a time, so the program's filters see each key when the
// platform is about to, not ahead of input still queued.
bool SdlFrontend::NextInput(InputEvent& out) {
    PresentIfDue();
    SDL_Event event;
    if (feed_.Empty() && MayHaveEvents() && SDL_PollEvent(&event)) Translate(event);
    return feed_.Next(out);
}

// SDL's pump reads the connection and more; on X11 it is left out when
// neither SDL's queue nor the connection holds anything. The idle wait,
// which comes next when this gives nothing, pumps in any case.
bool SdlFrontend::MayHaveEvents() const {
    return !x11_.Connected() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || x11_.InputMayWait();
}

// The queue is dry: show the frame, tell that every sync key so far has been
// handled, then wait a little for the user. Always true so that the wait is
// asked again rather than treated as the end.
bool SdlFrontend::WaitForInput() {
    if (dirty_) Present();
    if (syncKeys_ != syncKeysTold_ && events_.caughtUp && !(events_.busy && events_.busy()))
        events_.caughtUp(syncKeysTold_ = syncKeys_);
    if (TakeFileNews()) return true;
    // At least a millisecond: a loop that filters messages leaves other windows' due timers waiting.
    DWORD untilTimer = kLongestWaitMs;
    if (!NextTimerIn(&untilTimer)) untilTimer = kLongestWaitMs;
    WaitFor(std::clamp<uint32_t>(untilTimer, 1, kLongestWaitMs));
    TakeFileNews();
    return true;
}

// The file watch's news becomes the program's message here, in the idle
// wait, so that the platform takes it before it waits again.
bool SdlFrontend::TakeFileNews() {
    bool news = std::exchange(newsPending_, false);
    uint64_t count = 0;
    if (newsFd_ >= 0 && ::read(newsFd_, &count, sizeof count) == sizeof count) news = true;
    SDL_Event event;
    while (newsEvent_ != uint32_t(-1) && SDL_PeepEvents(&event, 1, SDL_GETEVENT, newsEvent_, newsEvent_) > 0) news = true;
    if (news && events_.fileNews) events_.fileNews();
    return news;
}

void SdlFrontend::WaitFor(uint32_t ms) {
    if (x11Present_.TakeLostPixels()) {
        wholeFrame_ = true;  // a move read pixels the window did not hold
        MarkDirty();
    }
    if (dirty_) Present();
    if (!firstFrameDone_) ReportFirstFrame();
    if (events_.waiting) events_.waiting();
    if (xFd_ < 0 || newsFd_ < 0) {
        SDL_WaitEventTimeout(nullptr, int(ms));
        return;
    }
    // Xlib's queue emptied into SDL's first: then the connection's descriptor
    // tells of what comes next, beside the file watch's news.
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    pollfd ready[2] = {{xFd_, POLLIN, 0}, {newsFd_, POLLIN, 0}};
    ::poll(ready, 2, int(ms));
}

void SdlFrontend::ReportFirstFrame() {
    firstFrameDone_ = true;
    if (afterFirstFrame_) std::exchange(afterFirstFrame_, nullptr)();
    const char* mode = std::getenv("KVFD_VIEW_FIRST_FRAME");
    if (!mode) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(stderr, "kvfd: first frame at %lld.%06ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
    if (std::string_view(mode) == "quit" && events_.quit) events_.quit();
}

void SdlFrontend::KeepPresenting() {
    SDL_PumpEvents();
    SDL_Event events[16];
    int n;
    while ((n = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT)) > 0)
        for (int i = 0; i < n; ++i) TranslateWindow(events[i]);
    Present();
    if (events_.waiting) events_.waiting();
}

std::function<void()> SdlFrontend::FileNewsWaker() const {
    // On X11 a write to a descriptor the wait polls: an SDL event would cost a round trip to the server.
    if (xFd_ >= 0 && newsFd_ >= 0)
        return [fd = newsFd_] {
            const uint64_t one = 1;
            (void)!::write(fd, &one, sizeof one);
        };
    return [type = newsEvent_] {
        SDL_Event news{};
        news.type = type;
        SDL_PushEvent(&news);
    };
}

void SdlFrontend::Translate(const SDL_Event& event) {
    if (event.type == newsEvent_ && newsEvent_ != uint32_t(-1)) {
        newsPending_ = true;  // told from the idle wait, where the message it posts is taken next
        return;
    }
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(event); break;
    case SDL_TEXTINPUT: {
        // X11 types the letter of Alt+letter too; the dialog's mnemonic wants only the key.
        if (altKeyDown_) {
            altKeyDown_ = false;
            break;
        }
        feed_.Text(DesktopToPlatform(event.text.text));
        break;
    }
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: TranslateMouse(event); break;
    case SDL_MOUSEWHEEL: TranslateWheel(event); break;
    case SDL_WINDOWEVENT: TranslateWindow(event); break;
    case SDL_DROPFILE:
        if (events_.dropped) events_.dropped(event.drop.file);
        SDL_free(event.drop.file);
        break;
    case SDL_QUIT:
        if (events_.quit) events_.quit();
        break;
    default: break;
    }
}

void SdlFrontend::TranslateKey(const SDL_Event& event) {
    const SDL_Keysym& sym = event.key.keysym;
    KeyPress key;
    key.virtualKey = VirtualKeyOf(sym.sym);
    key.down = event.type == SDL_KEYDOWN;
    key.ctrl = (sym.mod & KMOD_CTRL) != 0;
    key.shift = (sym.mod & KMOD_SHIFT) != 0;
    key.alt = (sym.mod & KMOD_ALT) != 0;
    if (key.down) altKeyDown_ = key.alt && !key.ctrl && TypesText(key.virtualKey, false);
    if (sym.sym == kSyncKey && !key.down) ++syncKeys_;
    feed_.Key(key, event.key.repeat != 0);
}

// The vertical wheel scrolls sideways with Shift held, as the horizontal one does.
void SdlFrontend::TranslateWheel(const SDL_Event& event) {
    const SDL_MouseWheelEvent& wheel = event.wheel;
    const int flip = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    const int x = wheel.x * flip, y = wheel.y * flip;
    const bool shifted = (SDL_GetModState() & KMOD_SHIFT) != 0;
    if (events_.sideWheel && x != 0) events_.sideWheel(x);
    if (y == 0) return;
    if (shifted && events_.sideWheel) events_.sideWheel(-y);
    else if (!shifted && events_.wheel) events_.wheel(y);
}

void SdlFrontend::TranslateMouse(const SDL_Event& event) {
    InputEvent ev{InputKind::MouseMove};
    if (event.type == SDL_MOUSEMOTION) {
        ev.x = ToScreen(event.motion.x, scale_);
        ev.y = ToScreen(event.motion.y, scale_);
    } else {
        if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT) return;
        ev.kind = event.type == SDL_MOUSEBUTTONDOWN ? InputKind::MouseDown : InputKind::MouseUp;
        ev.button = event.button.button == SDL_BUTTON_LEFT ? MouseButton::Left : MouseButton::Right;
        ev.x = ToScreen(event.button.x, scale_);
        ev.y = ToScreen(event.button.y, scale_);
    }
    feed_.Push(ev);
}

void SdlFrontend::TranslateWindow(const SDL_Event& event) {
    switch (event.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        const int w = std::clamp(event.window.data1 / scale_, 1, kMaxScreenSide);
        const int h = std::clamp(event.window.data2 / scale_, 1, kMaxScreenSide);
        if (events_.resized) events_.resized(w, h);
        MarkDirty();
        wholeFrame_ = true;
        break;
    }
    case SDL_WINDOWEVENT_EXPOSED:
        MarkDirty();
        wholeFrame_ = true;
        break;
    default: break;
    }
}

void SdlFrontend::MarkDirty() {
    if (!dirty_) dirtySince_ = SDL_GetTicks();
    dirty_ = true;
}

// A screen changed a frame ago is shown though the queue is still busy; one
// changed just now waits for what else the same update paints (a reload's
// control, then its status bar), shown together when the queue runs dry.
// The first frame waits for the queue to run dry: the start leaves the paints
// of what it did queued (a long first load too), and a frame before them
// showed the window half drawn, then went again whole.
void SdlFrontend::PresentIfDue() {
    if (dirty_ && firstFrameDone_ && SDL_GetTicks() - dirtySince_ >= kPresentEveryMs) Present();
}

void SdlFrontend::Present() {
    dirty_ = false;
    const ScreenDamage damage = TakeScreenDamage();  // taken whatever this frame does
    const ScreenView screen = GetScreen();
    if (damage.whole) wholeFrame_ = true;
    if (!window_ || !screen.pixels) return;
    if (renderer_) return PresentThroughRenderer(screen);
    if (x11Present_.IsOpen()) {
        int width = 0, height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        if (x11Present_.Present(screen, damage, wholeFrame_, width, height)) {
            wholeFrame_ = false;
            return;
        }
        wholeFrame_ = true;  // SDL's window surface has not been shown yet
    }
    PresentOnSurface(screen, damage);
}

void SdlFrontend::PresentThroughRenderer(const ScreenView& screen) {
    if (!texture_ || textureWidth_ != screen.width || textureHeight_ != screen.height) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, screen.width,
                                     screen.height);
        textureWidth_ = screen.width;
        textureHeight_ = screen.height;
        if (!texture_) return;
    }
    SDL_UpdateTexture(texture_, nullptr, screen.pixels, screen.width * int(sizeof(uint32_t)));
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect target{0, 0, screen.width * scale_, screen.height * scale_};
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

// The screen's changed rows are blitted (scaled by the nearest pixel) onto
// the window surface and only they are sent to the display; the whole frame
// after the window lost its pixels.
void SdlFrontend::PresentOnSurface(const ScreenView& screen, const ScreenDamage& damage) {
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) {
        wholeFrame_ = true;  // what changed is forgotten
        return;
    }
    const bool holdsFrame = HoldsTheFrameItself(target);
    const bool whole = wholeFrame_ || target != shownSurface_;
    if (!whole && holdsFrame && target->w >= screen.width && target->h >= screen.height)
        return PresentInPlace(screen, target, damage);
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(screen.pixels), screen.width, screen.height, 32,
                                           screen.width * int(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
    if (!source) {
        wholeFrame_ = true;
        return;
    }
    // A surface that will hold the whole frame itself needs no copy of it beside.
    std::vector<SDL_Rect> rows;
    if (whole && holdsFrame) ForgetFrameCopy();
    else rows = TakeChangedRows(screen, damage);
    if (whole) {
        FillBeyondScreen(target, screen.width * scale_, screen.height * scale_);
        rows.assign(1, SDL_Rect{0, 0, screen.width, screen.height});
    }
    std::vector<SDL_Rect> sent;
    for (SDL_Rect& from : rows) {
        SDL_Rect to{from.x * scale_, from.y * scale_, from.w * scale_, from.h * scale_};
        const int done = scale_ == 1 ? SDL_BlitSurface(source, &from, target, &to)
                                     : SDL_BlitScaled(source, &from, target, &to);
        if (done == 0 && to.w > 0 && to.h > 0) sent.push_back(to);  // `to` is what the blit covered
    }
    SDL_FreeSurface(source);
    if (whole)
        SDL_UpdateWindowSurface(window_);
    else if (!sent.empty())
        SDL_UpdateWindowSurfaceRects(window_, sent.data(), int(sent.size()));
    wholeFrame_ = false;
    shownSurface_ = target;
}

// At scale 1 in the screen's own format, the window surface is the last
// frame shown, pixel for pixel.
bool SdlFrontend::HoldsTheFrameItself(const SDL_Surface* target) const {
    return scale_ == 1 && target->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(target);
}

// The window surface is brought up to the screen where the platform says
// it changed, and only the rows that changed are sent: without a copy of the
// frame beside the window's own.
void SdlFrontend::PresentInPlace(const ScreenView& screen, SDL_Surface* target, const ScreenDamage& damage) {
    const FramePixels shown{static_cast<uint32_t*>(target->pixels), size_t(target->pitch) / sizeof(uint32_t), target->w,
                            target->h};
    const std::vector<SDL_Rect> bands = Rects(BringUpToScreen(screen, shown, damage, kJoinGapRows), screen.width);
    ForgetFrameCopy();  // not kept up to date beside the window's
    if (!bands.empty()) SDL_UpdateWindowSurfaceRects(window_, bands.data(), int(bands.size()));
}

void SdlFrontend::ForgetFrameCopy() {
    shown_ = {};
    shownWidth_ = shownHeight_ = 0;
}

// Black where the window is larger than the screen drawn in it (the blit
// covers the rest).
void SdlFrontend::FillBeyondScreen(SDL_Surface* target, int width, int height) {
    const Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
    const SDL_Rect right{width, 0, target->w - width, target->h}, below{0, height, width, target->h - height};
    for (const SDL_Rect& beyond : {right, below})
        if (beyond.w > 0 && beyond.h > 0) SDL_FillRect(target, &beyond, black);
}

std::vector<SDL_Rect> SdlFrontend::Rects(const std::vector<RowBand>& bands, int width) {
    std::vector<SDL_Rect> rects;
    rects.reserve(bands.size());
    for (const RowBand& band : bands) rects.push_back(SDL_Rect{0, band.top, width, band.bottom - band.top});
    return rects;
}

std::vector<SDL_Rect> SdlFrontend::TakeChangedRows(const ScreenView& screen, const ScreenDamage& damage) {
    if (damage.whole || screen.width != shownWidth_ || screen.height != shownHeight_) {
        shown_.assign(screen.pixels, screen.pixels + size_t(screen.width) * size_t(screen.height));
        shownWidth_ = screen.width;
        shownHeight_ = screen.height;
        return {SDL_Rect{0, 0, screen.width, screen.height}};
    }
    const FramePixels shown{shown_.data(), size_t(screen.width), screen.width, screen.height};
    return Rects(BringUpToScreen(screen, shown, damage, kJoinGapRows), screen.width);
}
