// The platform clock: monotonic milliseconds, or a virtual clock for tests.
#include <chrono>
#include <thread>

#include "user_state.h"

namespace kv16::user {
namespace {
bool virtualOn = false;
DWORD virtualNow = 0;

DWORD RealTicks() {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    // Ticks start near 1000 at the first call and wrap at 32 bits, after about 49.7 days.
    return DWORD(duration_cast<milliseconds>(steady_clock::now() - start).count()) + 1000;
}
}  // namespace

DWORD PlatformTicks() { return virtualOn ? virtualNow : RealTicks(); }

void WaitUntilTicks(DWORD when) {
    if (virtualOn) {
        // The unsigned difference survives the wrap: from 0xFFFFFFFB to 5 is 10 ms ahead. A past
        // time gives a difference in the upper half and leaves the clock alone.
        if (DWORD(when - virtualNow) < 0x80000000u) virtualNow = when;
        return;
    }
    DWORD now = RealTicks();
    if (DWORD(when - now) < 0x80000000u) std::this_thread::sleep_for(std::chrono::milliseconds(when - now));
}

void ResetClock() { virtualOn = false; }

}  // namespace kv16::user

using namespace kv16::user;

DWORD GetTickCount() { return PlatformTicks(); }

void UseVirtualClock(bool on) {
    // Continues from the current real time; switching on twice keeps the virtual time.
    if (on && !virtualOn) virtualNow = PlatformTicks();
    virtualOn = on;
}

void AdvanceClock(DWORD ms) {
    if (virtualOn) virtualNow += ms;
}
