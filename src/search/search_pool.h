// The worker threads of the module's large searches, kept between searches
// so that a search pays a wake-up, not a thread start, for each helper. The
// pool starts its threads when a search first asks for them and joins them
// when the module ends. Each thread has a 64 KB read buffer of its own,
// counted, and gives it back after a short idle time. A job touches no
// record, raises no event and calls no host service: it reads the file and
// compares bytes.
#pragma once
#include <chrono>
#include <climits>
#include <cstddef>
#include <functional>

#include "kv16/types.h"

// The job gets the read buffer of the thread that runs it.
using SearchPoolJob = std::function<void(BYTE* buffer)>;

// Runs job on the calling thread (with callerBuffer) and on up to helpers
// pool threads, of which wokenAtOnce (all, unless fewer are given) are
// woken at the start; the job wakes more with WakeMoreSearchHelpers.
// Returns when every thread that took the job has finished it. A thread
// that wakes after the caller's own run is done takes nothing.
void RunOnSearchPool(unsigned helpers, const SearchPoolJob& job, BYTE* callerBuffer, unsigned wokenAtOnce = UINT_MAX);

// From a thread running a job: wakes up to count more of its helpers (none
// past the number it was given, none once the caller's run is done).
void WakeMoreSearchHelpers(unsigned count);

// Bytes of read buffers the pool's threads hold now.
size_t SearchPoolBufferBytes();

// For tests: how long a thread keeps its buffer without a job, and a wait
// until the pool's threads hold no buffer.
void SetSearchPoolIdleTimeForTesting(std::chrono::milliseconds idle);
void WaitUntilSearchPoolBuffersReturnForTesting();
