/*
 * Counts the calling thread's affinity mask; a mask that cannot be read gives one worker.
 */
#include "worker_count.h"

#include <sched.h>

#include <algorithm>

namespace kvfd::sources {

unsigned WorkerCount() {
    constexpr int kMostThreads = 16;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return unsigned(std::clamp(CPU_COUNT(&set), 1, kMostThreads));
}

}  // namespace kvfd::sources
