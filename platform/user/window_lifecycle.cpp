// Creation and destruction of windows with their message sequences.
#include <algorithm>
#include <vector>

#include "user_state.h"

namespace kv16::user {
namespace {
// CREATESTRUCTs of the creations in progress; lParam carries a token for one.
constexpr LPARAM kCreateToken = 0x43530001;
// The entries point at locals of running CreateWindow calls, and a procedure that creates another
// window puts a newer one behind its own.
std::vector<CREATESTRUCT*>& CreationsInFlight() {
    static auto& stack = *new std::vector<CREATESTRUCT*>;  // never destroyed: a Stop at exit may still use it
    return stack;
}

// Registers one creation for its scope and derives the token from the stack position: the
// outermost creation gets 0x43530001, one started inside its WM_CREATE gets 0x43530002. Scopes
// nest, so popping the back removes the guard's own entry.
struct CreationGuard {
    explicit CreationGuard(CREATESTRUCT* cs) {
        CreationsInFlight().push_back(cs);
        token = kCreateToken + LPARAM(CreationsInFlight().size() - 1);
    }
    ~CreationGuard() { CreationsInFlight().pop_back(); }
    LPARAM token;
};

// The cascade moves by 24 and starts over after eight windows: 0, 24 and so on to 168, then 0. A
// default x also replaces y, and a default cx also replaces cy.
void DefaultTopLevelPlace(int16_t& x, int16_t& y, int16_t& cx, int16_t& cy) {
    static int cascade = 0;
    if (x == CW_USEDEFAULT) {
        x = y = int16_t(24 * (cascade++ % 8));
    }
    if (cx == CW_USEDEFAULT) {
        cx = 480;
        cy = 320;
    }
}

void SubtreePreOrder(HWND hwnd, std::vector<HWND>& out) {
    out.push_back(hwnd);
    if (Window* w = Find(hwnd))
        for (HWND c : w->children) SubtreePreOrder(c, out);
}

// WM_SIZE carries the client size, WM_MOVE the client origin, relative to the parent's client area
// for a child. With a client corner at (110, 60) on the screen and the parent's at (100, 40), the
// child is told (10, 20).
void SendCreationSize(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    IRect c = ComputeLayout(*w).client;
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, LPARAM(MAKELONG(WORD(c.right - c.left), WORD(c.bottom - c.top))));
    w = Find(hwnd);
    if (!w) return;
    IRect s = ClientScreenRect(*w);
    POINT origin{int16_t(s.left), int16_t(s.top)};
    if (!IsTopLevel(*w)) ScreenToClient(w->parent, &origin);
    SendMessage(hwnd, WM_MOVE, 0, LPARAM(MAKELONG(WORD(origin.x), WORD(origin.y))));
}
}  // namespace
}  // namespace kv16::user

using namespace kv16::user;

// Undoes the token arithmetic; a value beyond the creations now in progress gives null.
CREATESTRUCT* CreateStructFromLParam(LPARAM lParam) {
    auto& stack = CreationsInFlight();
    LPARAM index = lParam - kCreateToken;
    if (index < 0 || size_t(index) >= stack.size()) return nullptr;
    return stack[size_t(index)];
}

HWND CreateWindow(const char* className, const char* windowName, DWORD style, int16_t x, int16_t y,
                  int16_t width, int16_t height, HWND parent, HMENU menuOrId, HINSTANCE inst,
                  void* createParams) {
    auto cls = ClassPointer(className);
    if (!cls) return 0;
    const HWND desktop = DesktopWindow().handle;
    const bool child = (style & WS_CHILD) && parent != desktop;
    if (child && !Find(parent)) return 0;
    if (!child) DefaultTopLevelPlace(x, y, width, height);
    width = std::max<int16_t>(width, 0);
    height = std::max<int16_t>(height, 0);

    Window& w = NewWindow();
    // The messages below may destroy the window, so after the first one only the handle is used,
    // and looked up again.
    const HWND hwnd = w.handle;
    w.cls = cls;
    w.parent = child ? parent : desktop;
    w.owner = child ? 0 : (Find(parent) ? parent : 0);
    w.style = style & ~WS_VISIBLE;  // shown once created
    w.rect = {x, y, x + width, y + height};
    w.extra.assign(size_t(std::max<int16_t>(cls->wc.cbWndExtra, 0)), 0);
    w.id = child ? int16_t(menuOrId) : 0;
    w.instance = inst;
    // The back of the list is the top of the z-order. The window is linked before its first
    // message, so its procedure already finds it in the tree.
    Find(w.parent)->children.push_back(hwnd);

    CREATESTRUCT cs{createParams, inst, menuOrId, parent, height, width, y, x, style, windowName, className};
    {
        CreationGuard guard(&cs);
        // A refused WM_NCCREATE ends with WM_NCDESTROY alone; a WM_CREATE that returns -1 goes
        // through the whole of DestroyWindow.
        if (!SendMessage(hwnd, WM_NCCREATE, 0, guard.token)) {
            if (Find(hwnd)) SendMessage(hwnd, WM_NCDESTROY, 0, 0);
            EraseWindow(hwnd);
            return 0;
        }
        if (!Find(hwnd)) return 0;
        if (SendMessage(hwnd, WM_CREATE, 0, guard.token) == -1) {
            DestroyWindow(hwnd);
            return 0;
        }
    }
    SendCreationSize(hwnd);
    if (!Find(hwnd)) return 0;
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

// WM_DESTROY goes to the window and then down through its children;
// WM_NCDESTROY comes back up, children before their parent.
BOOL DestroyWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w || hwnd == DesktopWindow().handle) return FALSE16;
    if (w->destroying) return TRUE16;
    const bool wasActive = GetActiveWindow() == hwnd;
    // The list is taken before any message, so handlers that change the tree cannot upset the
    // loops. For A with children B and C, WM_DESTROY goes to A, B, C and WM_NCDESTROY to C, B, A.
    std::vector<HWND> subtree;
    SubtreePreOrder(hwnd, subtree);
    // A handler that calls DestroyWindow again for one of these windows gets TRUE16 at once
    // instead of a second round of messages.
    for (HWND h : subtree) Find(h)->destroying = true;
    if (IsShown(*w)) {
        w->style &= ~WS_VISIBLE;
        InvalidateScreenArea(WindowScreenRect(*w), hwnd);
    }
    for (HWND h : subtree)
        if (Find(h)) SendMessage(h, WM_DESTROY, 0, 0);
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
        if (Find(*it)) SendMessage(*it, WM_NCDESTROY, 0, 0);
    // Done after the last message, since a handler could still start a timer or post something.
    // EraseWindow does not touch children, so they go before their parent.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        CancelScrollTracking(*it);
        CancelCaptionDrag(*it);
        ForgetFocusAndCapture(*it);
        KillTimersOf(*it);
        DropMessagesFor(*it);
        ForgetInputWindow(*it);
        EraseWindow(*it);
    }
    if (wasActive) ActivateAfterDestroy(hwnd);
    return TRUE16;
}
