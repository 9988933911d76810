// The application's message queue. What a retrieval returns, in order:
// posted messages, WM_QUIT, input pulled from the input source, a
// synthesized WM_PAINT, a due WM_TIMER.
#include <strings.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>

#include "user_state.h"
#include "../kernel/native_blocks.h"

namespace kv16::user {
namespace {
struct Queue {
    std::deque<MSG> posted;
    bool quitPending = false;
    int16_t quitCode = 0;
    DWORD lastTime = 0;
};
Queue& TheQueue() {
    static Queue& q = *new Queue;  // never destroyed: a Stop at exit may still use it
    return q;
}

enum class Mode { Peek, Pump, Wait };

bool InRange(UINT msg, UINT minMsg, UINT maxMsg) {
    return (minMsg == 0 && maxMsg == 0) || (msg >= minMsg && msg <= maxMsg);
}

bool Matches(const MSG& m, HWND filter, UINT minMsg, UINT maxMsg) {
    return (!filter || m.hwnd == filter) && InRange(m.message, minMsg, maxMsg);
}

// A filter for input messages may look past the posted queue into input
// that has not been converted yet (the original's system queue), so a
// waiting button release is seen while the application keeps posting.
bool FilterWantsInput(UINT minMsg, UINT maxMsg) {
    if (minMsg == 0 && maxMsg == 0) return true;
    return minMsg <= WM_MOUSELAST && maxMsg >= WM_KEYFIRST;
}

MSG Make(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    POINT pt = GetCursorPosition();
    return MSG{hwnd, message, wParam, lParam, PlatformTicks(), pt};
}

bool TakePosted(MSG* out, HWND filter, UINT minMsg, UINT maxMsg, bool remove) {
    auto& q = TheQueue().posted;
    for (auto it = q.begin(); it != q.end();) {
        if (it->hwnd && !Find(it->hwnd)) {  // its window was destroyed
            it = q.erase(it);
            continue;
        }
        if (Matches(*it, filter, minMsg, maxMsg)) {
            *out = *it;
            if (remove) q.erase(it);
            return true;
        }
        ++it;
    }
    return false;
}

bool TakeQuit(MSG* out, UINT minMsg, UINT maxMsg, bool remove) {
    Queue& q = TheQueue();
    if (!q.quitPending || !InRange(WM_QUIT, minMsg, maxMsg)) return false;
    *out = Make(0, WM_QUIT, WPARAM(q.quitCode), 0);
    if (remove) q.quitPending = false;
    return true;
}

bool TakePaint(MSG* out, HWND filter, UINT minMsg, UINT maxMsg) {
    if (!InRange(WM_PAINT, minMsg, maxMsg)) return false;
    for (HWND h : WindowsInPaintOrder()) {
        Window* w = Find(h);
        if (!w || (filter && h != filter) || !IsShown(*w)) continue;
        if (w->update.Empty()) {
            if (w->nonClientDirty) FlushNonClient(h);
            continue;
        }
        *out = Make(h, WM_PAINT, 0, 0);
        return true;
    }
    return false;
}

bool Fetch(MSG* out, HWND filter, UINT minMsg, UINT maxMsg, bool remove, Mode mode, DWORD timerLimit) {
    bool idleAsked = false;
    for (;;) {
        if (TakePosted(out, filter, minMsg, maxMsg, remove) || TakeQuit(out, minMsg, maxMsg, remove)) break;
        const bool queueEmpty = TheQueue().posted.empty();
        if ((queueEmpty || FilterWantsInput(minMsg, maxMsg)) && PullInputEvent()) continue;
        if (TakePaint(out, filter, minMsg, maxMsg)) break;
        if (TakeDueTimer(out, filter, minMsg, maxMsg, mode == Mode::Pump ? timerLimit : PlatformTicks(), remove))
            break;
        // A polling loop (PeekMessage, no filter, removing) lets the idle
        // hook act once per call, as a blocking wait would.
        const bool unfiltered = !filter && minMsg == 0 && maxMsg == 0 && remove;
        if (mode == Mode::Peek && unfiltered && !idleAsked) {
            idleAsked = true;
            if (CallIdleHook()) continue;
        }
        kv16::kernel::ReleaseKeptPages();  // what a reload did not take
        return false;
    }
    if (remove) {
        TheQueue().lastTime = out->time;
        NoteKeyMessage(*out);
    }
    return true;
}
}  // namespace

void PostInput(const MSG& msg) { TheQueue().posted.push_back(msg); }
void PostAtFront(const MSG& msg) { TheQueue().posted.push_front(msg); }

void DropMessagesFor(HWND hwnd) {
    std::erase_if(TheQueue().posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

void ResetQueue() { TheQueue() = Queue{}; }

}  // namespace kv16::user

using namespace kv16::user;

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !Find(hwnd)) return FALSE16;
    PostInput(Make(hwnd, msg, wParam, lParam));
    return TRUE16;
}

void PostQuitMessage(int16_t exitCode) {
    TheQueue().quitPending = true;
    TheQueue().quitCode = exitCode;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    MSG m{};
    if (!Fetch(&m, hwnd, filterMin, filterMax, removeFlags & PM_REMOVE, Mode::Peek, 0)) return FALSE16;
    if (msg) *msg = m;
    return TRUE16;
}

// Blocks until a message comes: the idle hook may produce input, timers
// come due. When neither can ever deliver anything the wait would last
// forever; it ends as if WM_QUIT had arrived instead.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    MSG m{};
    for (;;) {
        if (Fetch(&m, hwnd, filterMin, filterMax, true, Mode::Wait, 0)) break;
        if (CallIdleHook()) continue;
        DWORD due = 0;
        if (NextTimerDue(&due)) {
            WaitUntilTicks(due);
            continue;
        }
        m = Make(0, WM_QUIT, 0, 0);
        break;
    }
    if (msg) *msg = m;
    return m.message == WM_QUIT ? FALSE16 : TRUE16;
}

bool PumpMessages() {
    const DWORD start = PlatformTicks();
    MSG m{};
    while (Fetch(&m, 0, 0, 0, true, Mode::Pump, start)) {
        if (m.message == WM_QUIT) return false;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return true;
}

DWORD GetMessageTime() { return TheQueue().lastTime; }

UINT RegisterWindowMessage(const char* name) {
    struct Caseless {
        bool operator()(const std::string& a, const std::string& b) const {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        }
    };
    static auto& ids = *new std::map<std::string, UINT, Caseless>;  // never destroyed: a Stop at exit may still use it
    if (!name || !*name) return 0;
    auto it = ids.find(name);
    if (it != ids.end()) return it->second;
    if (ids.size() >= 0x4000) return 0;
    UINT id = UINT(0xC000 + ids.size());
    ids.emplace(name, id);
    return id;
}
