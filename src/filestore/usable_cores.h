// How many cores this process may run on: its CPU affinity, which a
// container or `taskset` narrows, rather than the machine's count. Worker
// threads beyond it only queue behind each other.
#pragma once
#include <sched.h>

#include <algorithm>
#include <thread>

inline unsigned UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}
