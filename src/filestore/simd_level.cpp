/*
 * Detects the CPU's widest usable vector level once, on first query, and answers with it unless a
 * stored override picks a lower one.
 */
#include <algorithm>
#include <atomic>

#include "filestore/scan_testing.h"
#include "filestore/simd_level.h"

namespace {

SimdLevel Detect() {
    __builtin_cpu_init();
    // Popcnt has its own CPUID bit, so it is tested beside each vector set; without it the result
    // is Sse2.
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("popcnt"))
        return SimdLevel::Avx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return SimdLevel::Avx2;
    return SimdLevel::Sse2;  // part of baseline x86-64
}

std::atomic<int> chosenLevel{-1};  // -1: the detected one

}  // namespace

SimdLevel DetectedSimdLevel() {
    static const SimdLevel detected = Detect();
    return detected;
}

SimdLevel ActiveSimdLevel() {
    const int chosen = chosenLevel.load(std::memory_order_relaxed);
    return chosen < 0 ? DetectedSimdLevel() : SimdLevel(chosen);
}

void SetSimdLevelForTesting(SimdLevel level) {
    // The enumerators ascend by width, so asking for Avx512 (3) on an Avx2 machine stores 2.
    chosenLevel = int(std::min(level, DetectedSimdLevel()));
}
void ResetSimdLevelForTesting() { chosenLevel = -1; }
