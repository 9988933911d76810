#include "sdl_x11_present.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Errors of the set-up's requests, while it waits for them (XSync).
bool setupFailed = false;
int NoteSetupError(Display*, XErrorEvent*) {
    setupFailed = true;
    return 0;
}

}  // namespace

struct X11Present::Connection {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    int completionType = 0;
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    int putsUnread = 0;  // 1: the last frame's puts, not yet told read
    int answersDue = 0;  // moves the server has not answered
    bool lostPixels = false;  // a move read pixels the window did not hold

    ~Connection() {
        DropImage();
        if (gc) XFreeGC(display, gc);
        if (display) XCloseDisplay(display);
    }

    // Requests made here are waited for; an error in them means no image.
    bool MakeImage(int width, int height) {
        DropImage();
        image = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &segment, unsigned(width),
                                unsigned(height));
        if (!image) return false;
        const bool rgb = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                         image->blue_mask == 0xFF && image->byte_order == LSBFirst &&
                         std::endian::native == std::endian::little;
        segment.shmid = rgb ? shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600) : -1;
        if (segment.shmid < 0) return DropImage(), false;
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        shmctl(segment.shmid, IPC_RMID, nullptr);  // gone once both sides detach
        if (segment.shmaddr == reinterpret_cast<char*>(-1)) {
            segment.shmaddr = image->data = nullptr;
            return DropImage(), false;
        }
        segment.readOnly = False;
        XSync(display, False);
        setupFailed = false;
        XErrorHandler before = XSetErrorHandler(NoteSetupError);
        XShmAttach(display, &segment);
        XSync(display, False);
        XSetErrorHandler(before);
        if (setupFailed) {
            segment.shmid = -1;  // not attached
            return DropImage(), false;
        }
        return true;
    }

    void DropImage() {
        if (!image) return;
        XSync(display, False);  // every put read
        TakeEvents();
        putsUnread = 0;
        if (segment.shmid >= 0 && segment.shmaddr) {
            XShmDetach(display, &segment);
            XSync(display, False);
        }
        putsUnread = 0;
        if (segment.shmaddr) shmdt(segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
        segment = {};
        segment.shmid = -1;
    }

    // The server's answers: a frame's puts read (ShmCompletion), a move that
    // could read all it moved (NoExpose) or not (GraphicsExpose, the last
    // with count 0).
    void TakeEvents() {
        if (answersDue == 0 && putsUnread == 0) return;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == completionType) putsUnread = 0;
            else if (event.type == NoExpose) answersDue = std::max(answersDue - 1, 0);
            else if (event.type == GraphicsExpose) {
                lostPixels = true;
                if (event.xgraphicsexpose.count == 0) answersDue = std::max(answersDue - 1, 0);
            }
        }
    }

    // Before the image is written: the server has read it. A round trip only
    // when it has not yet told so (after it, every put has been read).
    void WaitForImage() {
        TakeEvents();
        if (putsUnread == 0) return;
        XSync(display, False);
        TakeEvents();
        putsUnread = 0;
    }

    void Move(const ScreenMove& move, const ScreenRect& r) {
        XCopyArea(display, window, window, gc, r.left - move.dx, r.top - move.dy, unsigned(r.right - r.left),
                  unsigned(r.bottom - r.top), r.left, r.top);
        ++answersDue;
    }

    // The rectangles' pixels go to the image, then to the window; the last
    // put asks to be told when the server has read the image.
    void Put(const ScreenView& screen, const std::vector<ScreenRect>& rects) {
        std::vector<ScreenRect> clipped;
        for (const ScreenRect& r : rects) {
            const ScreenRect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, screen.width),
                               std::min(r.bottom, screen.height)};
            if (c.left < c.right && c.top < c.bottom) clipped.push_back(c);
        }
        for (size_t i = 0; i < clipped.size(); ++i) {
            const ScreenRect& r = clipped[i];
            for (int y = r.top; y < r.bottom; ++y)
                std::memcpy(image->data + size_t(y) * size_t(image->bytes_per_line) + size_t(r.left) * sizeof(uint32_t),
                            screen.pixels + size_t(y) * size_t(screen.width) + r.left,
                            size_t(r.right - r.left) * sizeof(uint32_t));
            const bool last = i + 1 == clipped.size();
            XShmPutImage(display, window, gc, image, r.left, r.top, r.left, r.top, unsigned(r.right - r.left),
                         unsigned(r.bottom - r.top), last ? True : False);
        }
        if (!clipped.empty()) putsUnread = 1;
    }
};

X11Present::X11Present() = default;
X11Present::~X11Present() = default;

bool X11Present::IsOpen() const { return x_ != nullptr; }

bool X11Present::TakeLostPixels() {
    if (!x_) return false;
    x_->TakeEvents();
    return std::exchange(x_->lostPixels, false);
}

void X11Present::Close() { x_.reset(); }

bool X11Present::Open(SDL_Window* window) {
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!window || !SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return false;
    auto x = std::make_unique<Connection>();
    x->display = XOpenDisplay(DisplayString(wm.info.x11.display));
    if (!x->display || !XShmQueryExtension(x->display)) return false;
    x->window = wm.info.x11.window;
    XWindowAttributes attributes;
    // SDL's window takes a DirectColor visual where there is one, with ramps
    // that leave pixels as they are (what SDL's own present relies on too).
    if (!XGetWindowAttributes(x->display, x->window, &attributes) || attributes.depth != 24 ||
        (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor))
        return false;
    x->visual = attributes.visual;
    x->depth = attributes.depth;
    x->completionType = XShmGetEventBase(x->display) + ShmCompletion;
    XGCValues values{};
    values.graphics_exposures = True;  // a move from pixels the window lost says so
    x->gc = XCreateGC(x->display, x->window, GCGraphicsExposures, &values);
    x_ = std::move(x);
    return true;
}

bool X11Present::Present(const ScreenView& screen, const ScreenDamage& damage, bool whole, int windowWidth,
                         int windowHeight) {
    if (!x_) return false;
    Connection& x = *x_;
    if (!x.image || x.image->width != screen.width || x.image->height != screen.height) {
        whole = true;
        if (!x.MakeImage(screen.width, screen.height)) {
            x_.reset();
            return false;
        }
    }
    x.WaitForImage();
    whole = whole || std::exchange(x.lostPixels, false);
    std::vector<ScreenRect> puts;
    if (whole) {
        XSetForeground(x.display, x.gc, BlackPixel(x.display, DefaultScreen(x.display)));
        if (windowWidth > screen.width) XFillRectangle(x.display, x.window, x.gc, screen.width, 0, unsigned(windowWidth - screen.width), unsigned(std::max(windowHeight, 1)));
        if (windowHeight > screen.height) XFillRectangle(x.display, x.window, x.gc, 0, screen.height, unsigned(screen.width), unsigned(windowHeight - screen.height));
        puts.push_back({0, 0, screen.width, screen.height});
    } else {
        // A move of several pieces would read pieces already written: it and
        // every move after it are put instead.
        bool moving = true;
        for (const ScreenMove& move : damage.moves) {
            moving = moving && move.to.size() == 1;
            for (const ScreenRect& r : move.to) {
                if (!moving) {
                    puts.push_back(r);
                    continue;
                }
                x.Move(move, r);
            }
        }
        puts.insert(puts.end(), damage.drawn.begin(), damage.drawn.end());
    }
    x.Put(screen, puts);
    XFlush(x.display);
    return true;
}
