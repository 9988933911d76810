// The viewer's own scans of whole files (the line index's workers, the
// encoding check) run in the background; while a load the user waits for is
// in the foreground they wait to start: read at the same time as the file
// the load reads, they took half of its speed.
#pragma once
#include <functional>

namespace kvfd::sources {

// Held while a load is in the foreground; loads may nest.
class ForegroundLoad {
public:
    ForegroundLoad();
    ~ForegroundLoad();
    ForegroundLoad(const ForegroundLoad&) = delete;
    ForegroundLoad& operator=(const ForegroundLoad&) = delete;
};

// A background scan's thread, before it reads: returns once no load is in
// the foreground, or once `goAhead` (asked under the turn's lock) is true
// after WakeBackgroundScans: the scan is cancelled, or someone waits for it.
void AwaitBackgroundTurn(const std::function<bool()>& goAhead);
void WakeBackgroundScans();
// For tests: the scans waiting for their turn now.
unsigned BackgroundScansWaiting();

}  // namespace kvfd::sources
