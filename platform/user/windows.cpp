// The window tree: handles, parents and children, styles, window words and
// the window text.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "kv16/kernel.h"
#include "user_state.h"

namespace kv16::user {
namespace {
// Owns the windows through unique_ptr, so a Window pointer or reference stays good while the map
// grows, until that window is erased.
struct Tree {
    // At exit a window that nobody destroyed is let go instead of freed, so
    // that the leak checker reports it with the stack of its creation.
    ~Tree() {
        for (auto& [handle, window] : windows)
            if (handle != desktop) (void)window.release();
    }
    std::unordered_map<HWND, std::unique_ptr<Window>> windows;
    HWND desktop = 0;
};
Tree& TheTree() {
    static Tree tree;
    return tree;
}
}  // namespace

// Gives null for 0 and for handles no longer in the tree. Code that sends a message looks the
// window up again afterwards, because the handler may have erased it.
Window* Find(HWND hwnd) {
    auto& t = TheTree();
    auto it = t.windows.find(hwnd);
    return it == t.windows.end() ? nullptr : it->second.get();
}

bool IsTopLevel(const Window& w) { return w.parent == TheTree().desktop && w.handle != TheTree().desktop; }

// A window counts as its own descendant, so a focus test with this also covers the window itself.
bool IsDescendant(HWND hwnd, HWND ancestor) {
    for (Window* w = Find(hwnd); w; w = Find(w->parent))
        if (w->handle == ancestor) return true;
    return false;
}

// The window and its ancestors up to the desktop must all have WS_VISIBLE; a visible child in a
// hidden parent is not shown.
bool IsShown(const Window& w) {
    for (const Window* p = &w; p; p = Find(p->parent))
        if (!(p->style & WS_VISIBLE)) return false;
    return true;
}

// Puts a window before its children and lower siblings before higher ones, so whatever comes later
// in the list is painted over what came before.
static void CollectPaintOrder(HWND hwnd, std::vector<HWND>& out) {
    out.push_back(hwnd);
    if (Window* w = Find(hwnd))
        for (HWND c : w->children) CollectPaintOrder(c, out);
}

std::vector<HWND> WindowsInPaintOrder() {
    std::vector<HWND> out;
    CollectPaintOrder(DesktopWindow().handle, out);
    return out;
}

// Handles count upwards so that a stale handle stays invalid for a long time.
static HWND AllocateHandle() {
    // ResetWindows leaves this counter alone, so handles from before a reset do not come back
    // until the counting wraps.
    static HWND next = 0x0100;
    auto& t = TheTree();
    for (;;) {
        HWND h = next;
        next = HWND(next + 2);
        // Past the top of the range the sum wraps to a small number and counting restarts at
        // 0x0100. That keeps 0 from ever becoming a handle; the lookup below then skips handles
        // still in use.
        if (next < 0x0100) next = 0x0100;
        if (!t.windows.count(h)) return h;
    }
}

// Sets only the handle. The caller fills in the rest and links the window into its parent's
// children.
Window& NewWindow() {
    auto w = std::make_unique<Window>();
    w->handle = AllocateHandle();
    Window& ref = *w;
    TheTree().windows.emplace(ref.handle, std::move(w));
    return ref;
}

// Unlinks the window from its parent but leaves its own children in the map with a parent that no
// longer exists; callers erase the children first.
void EraseWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    if (Window* p = Find(w->parent)) std::erase(p->children, hwnd);
    TheTree().windows.erase(hwnd);
}

// Makes the desktop on first use, and again after ResetWindows. The test works before that too,
// because desktop is then 0 and no window has that handle.
Window& DesktopWindow() {
    auto& t = TheTree();
    if (Window* d = Find(t.desktop)) return *d;
    static const WNDCLASS desktopClass{0, nullptr, 0, 0, 0, 0, 0, HBRUSH(COLOR_BACKGROUND + 1), nullptr,
                                       nullptr};
    Window& d = NewWindow();
    auto cls = std::make_shared<WindowClass>();
    cls->name = "#32769";
    cls->wc = desktopClass;
    d.cls = std::move(cls);
    d.style = WS_VISIBLE | WS_CLIPCHILDREN;
    int16_t w = 0, h = 0;
    DesktopSize(&w, &h);
    d.rect = {0, 0, w, h};
    t.desktop = d.handle;
    return d;
}

// Frees the windows without sending any messages; pointers and references to them are dead
// afterwards.
void ResetWindows() {
    auto& t = TheTree();
    t.windows.clear();
    t.desktop = 0;
}

}  // namespace kv16::user

using namespace kv16::user;

HWND kv16::DesktopWindowHandle() { return DesktopWindow().handle; }
HWND GetDesktopWindow() { return DesktopWindow().handle; }

BOOL IsWindow(HWND hwnd) { return Find(hwnd) ? TRUE16 : FALSE16; }

// A top-level window reports its owner, or 0 without one, and not the desktop that is its parent
// in the tree.
HWND GetParent(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w || w->handle == DesktopWindow().handle) return 0;
    return IsTopLevel(*w) ? w->owner : w->parent;
}

HWND GetWindow(HWND hwnd, UINT relation) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    if (relation == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
    if (relation == GW_HWNDNEXT) {
        Window* p = Find(w->parent);
        if (!p) return 0;
        auto it = std::find(p->children.begin(), p->children.end(), hwnd);
        if (it == p->children.end() || ++it == p->children.end()) return 0;
        return *it;
    }
    return 0;
}

// Looks at direct children only. When an id occurs twice, the child nearer the front of the list
// wins.
HWND GetDlgItem(HWND dialog, int16_t id) {
    Window* d = Find(dialog);
    if (!d) return 0;
    for (HWND c : d->children)
        if (Window* w = Find(c); w && w->id == id) return c;
    return 0;
}

int16_t GetDlgCtrlID(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->id : 0;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE16 : FALSE16;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && IsShown(*w) ? TRUE16 : FALSE16;
}

// The style is stored as given; layout and drawing read it afresh, so a
// style changed during WM_NCCREATE decides the scroll bars.
LONG GetWindowLong(HWND hwnd, int index) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    if (index == GWL_STYLE) return LONG(w->style);
    // All four bytes must fit: with 8 extra bytes the indices 0 to 4 work and 5 gives 0. The bytes
    // are copied because the index need not be aligned.
    if (index >= 0 && size_t(index) + 4 <= w->extra.size()) {
        uint32_t v;
        std::memcpy(&v, &w->extra[index], 4);
        return LONG(v);
    }
    return 0;
}

// Returns the value from before the write. A new style is only stored: no message is sent and
// nothing is repainted here. An index out of range changes nothing and returns 0.
LONG SetWindowLong(HWND hwnd, int index, LONG value) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    LONG old = GetWindowLong(hwnd, index);
    if (index == GWL_STYLE)
        w->style = DWORD(value);
    else if (index >= 0 && size_t(index) + 4 <= w->extra.size())
        std::memcpy(&w->extra[index], &value, 4);
    return old;
}

// A procedure set on the window takes precedence over that of its class. The one in effect until
// now is returned, so that the new one can pass messages on to it.
WNDPROC SubclassWindow(HWND hwnd, WNDPROC proc) {
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    const WNDPROC old = w->proc ? w->proc : w->cls ? w->cls->wc.lpfnWndProc : nullptr;
    w->proc = proc;
    return old;
}

WORD GetWindowWord(HWND hwnd, int index) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWW_HINSTANCE: return w->instance;
    case GWW_HWNDPARENT: return GetParent(hwnd);
    case GWW_ID: return WORD(w->id);
    }
    if (index < 0 || size_t(index) + 2 > w->extra.size()) return 0;
    // Stored low byte first: the bytes 0x34, 0x12 read as 0x1234, and SetWindowWord splits a value
    // the same way.
    return WORD(w->extra[index] | (w->extra[index + 1] << 8));
}

// Of the named indices only GWW_ID can be written; the instance and the parent are returned but
// stay as they are.
WORD SetWindowWord(HWND hwnd, int index, WORD value) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    WORD old = GetWindowWord(hwnd, index);
    if (index == GWW_ID) {
        w->id = int16_t(value);
    } else if (index >= 0 && size_t(index) + 2 <= w->extra.size()) {
        w->extra[index] = BYTE(value & 0xFF);
        w->extra[index + 1] = BYTE(value >> 8);
    }
    return old;
}

// The text travels through the window procedure as in the original, with a
// far pointer to a temporary global block.
void SetWindowText(HWND hwnd, const char* text) {
    if (!Find(hwnd)) return;
    if (!text) text = "";
    size_t n = std::strlen(text) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, DWORD(n));
    if (!block) return;
    FARPTR p = GlobalLock(block);
    std::memcpy(FarToNative(p), text, n);
    // The block is freed as soon as this returns, so the receiver has to copy the text and not
    // keep the pointer.
    SendMessage(hwnd, WM_SETTEXT, 0, LPARAM(p));
    GlobalUnlock(block);
    GlobalFree(block);
}

int16_t GetWindowText(HWND hwnd, char* buffer, int16_t max) {
    if (!buffer || max <= 0) return 0;
    buffer[0] = '\0';
    if (!Find(hwnd)) return 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(max));
    if (!block) return 0;
    FARPTR p = GlobalLock(block);
    auto got = int16_t(SendMessage(hwnd, WM_GETTEXT, WPARAM(max), LPARAM(p)));
    // The count returned by the procedure is not relied on: with max 10 an answer of 50 becomes 9,
    // leaving room for the NUL, and a negative one becomes 0.
    got = std::clamp<int16_t>(got, 0, int16_t(max - 1));
    std::memcpy(buffer, FarToNative(p), size_t(got));
    buffer[got] = '\0';
    GlobalUnlock(block);
    GlobalFree(block);
    return got;
}

int16_t GetWindowTextLength(HWND hwnd) {
    return Find(hwnd) ? int16_t(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)) : 0;
}
