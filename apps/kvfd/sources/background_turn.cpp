/*
 * Makes background scans sleep on one condition variable while the count of foreground loads is
 * above zero, unless a scan's own goAhead releases it.
 */
#include "background_turn.h"

#include <condition_variable>
#include <mutex>

namespace kvfd::sources {
namespace {

struct Turn {
    std::mutex lock;
    std::condition_variable changed;
    unsigned loads = 0, waiting = 0;
};

Turn& TheTurn() {
    static Turn& turn = *new Turn;  // never destroyed: scans may still ask at exit
    return turn;
}

}  // namespace

ForegroundLoad::ForegroundLoad() {
    const std::lock_guard guard(TheTurn().lock);
    ++TheTurn().loads;
}

ForegroundLoad::~ForegroundLoad() {
    {
        const std::lock_guard guard(TheTurn().lock);
        --TheTurn().loads;
    }
    // With two loads nested, ending one wakes the waiters, which see loads == 1 and sleep again.
    TheTurn().changed.notify_all();
}

void AwaitBackgroundTurn(const std::function<bool()>& goAhead) {
    Turn& turn = TheTurn();
    std::unique_lock guard(turn.lock);
    ++turn.waiting;
    // The condition is tested before sleeping, so without loads this returns at once. goAhead runs
    // with the lock held and must not call this file's functions, which would deadlock.
    turn.changed.wait(guard, [&] { return turn.loads == 0 || goAhead(); });
    --turn.waiting;
}

void WakeBackgroundScans() {
    Turn& turn = TheTurn();
    { const std::lock_guard guard(turn.lock); }  // a waiter between its check and its wait hears this
    turn.changed.notify_all();
}

unsigned BackgroundScansWaiting() {
    const std::lock_guard guard(TheTurn().lock);
    return TheTurn().waiting;
}

}  // namespace kvfd::sources
