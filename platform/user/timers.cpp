// Window timers on the platform clock. A due timer yields one WM_TIMER
// (WM_SYSTIMER for the platform's own) and then waits a full period again.
#include <algorithm>
#include <vector>

#include "kv16/frontend.h"
#include "user_state.h"

namespace kv16::user {
namespace {
// Holds window, task and system timers in one list and turns due ones into messages on request.
// Nothing fires by itself: TakeDueTimer scans the list, and NextTimerDue tells when the next one
// is ready. Window, id and the system flag together form the key, so an application timer may
// share an id with the scroll timer.
struct Timer {
    HWND hwnd;
    UINT id;
    UINT elapse;
    DWORD due;
    bool system;
};
std::vector<Timer>& Timers() {
    static auto& timers = *new std::vector<Timer>;  // never destroyed: a Stop at exit may still use it
    return timers;
}

// Compares by wrapped difference, so it holds across tick overflow: due 0xFFFFFFFB with limit 5
// differs by 10 and is due, while due 150 with limit 100 wraps to a huge value and is not.
bool Due(DWORD due, DWORD limit) { return DWORD(limit - due) < 0x80000000u; }
}  // namespace

UINT SetTimerInternal(HWND hwnd, UINT id, UINT elapseMs, bool system) {
    if (hwnd && !Find(hwnd)) return 0;
    const UINT elapse = std::max<UINT>(elapseMs, 1);
    auto& all = Timers();
    if (!hwnd && id == 0) {  // a task timer chooses its own id
        id = 1;
        while (std::any_of(all.begin(), all.end(), [&](const Timer& t) { return !t.hwnd && t.id == id; })) ++id;
    }
    // Dropping the old entry first keeps the key unique and restarts the period.
    KillTimerInternal(hwnd, id, system);
    all.push_back({hwnd, id, elapse, PlatformTicks() + elapse, system});
    return id;
}

bool KillTimerInternal(HWND hwnd, UINT id, bool system) {
    auto n = std::erase_if(Timers(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id && t.system == system; });
    return n > 0;
}

// The first match in list order wins, not the longest overdue. With remove false the timer stays
// due and is found again.
bool TakeDueTimer(MSG* out, HWND filter, UINT minMsg, UINT maxMsg, DWORD limit, bool remove) {
    for (Timer& t : Timers()) {
        const UINT message = t.system ? WM_SYSTIMER : WM_TIMER;
        const bool inRange = (minMsg == 0 && maxMsg == 0) || (message >= minMsg && message <= maxMsg);
        if (!inRange || (filter && t.hwnd != filter) || !Due(t.due, limit)) continue;
        *out = MSG{t.hwnd, message, WPARAM(t.id), 0, PlatformTicks(), GetCursorPosition()};
        if (remove) t.due = PlatformTicks() + t.elapse;
        return true;
    }
    return false;
}

bool NextTimerDue(DWORD* when) {
    auto& all = Timers();
    if (all.empty()) return false;
    const DWORD now = PlatformTicks();
    DWORD soonest = 0xFFFFFFFFu;
    // Distances from now are compared because raw due values would sort wrongly across a wrap; an
    // overdue timer counts as 0.
    for (const Timer& t : all) soonest = std::min(soonest, Due(t.due, now) ? 0 : DWORD(t.due - now));
    *when = now + soonest;
    return true;
}

void KillTimersOf(HWND hwnd) {
    std::erase_if(Timers(), [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

void ResetTimers() { Timers().clear(); }

}  // namespace kv16::user

using namespace kv16::user;

UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs, void*) { return SetTimerInternal(hwnd, id, elapseMs, false); }

bool NextTimerIn(DWORD* ms) {
    DWORD due = 0;
    if (!NextTimerDue(&due)) return false;
    const DWORD left = due - PlatformTicks();
    *ms = left < 0x80000000u ? left : 0;  // the clock moved past it meanwhile
    return true;
}

BOOL KillTimer(HWND hwnd, UINT id) { return KillTimerInternal(hwnd, id, false) ? TRUE16 : FALSE16; }
