/*
 * Turns the CPU's extensions into the widest level whose whole target list it can run: AVX-512 is
 * tried before AVX2, and SSE2 is the floor. A list is checked name by name against one static
 * feature table. The result is worked out at first use and kept; a test's override sits apart in
 * an atomic that ActiveSimdLevel consults on each call, so a change takes effect at the next
 * query.
 */
#include <algorithm>
#include <atomic>

#include "simd/simd_level.h"
#include "simd/simd_level_testing.h"

namespace {

struct CpuFeature {
    std::string_view name;
    bool present;
};

// Every extension a target list may name; __builtin_cpu_supports takes
// only literals, hence the table.
const CpuFeature* KnownFeatures(size_t* count) {
    __builtin_cpu_init();
    static const CpuFeature features[] = {
        {"popcnt", bool(__builtin_cpu_supports("popcnt"))},
        {"bmi", bool(__builtin_cpu_supports("bmi"))},
        {"bmi2", bool(__builtin_cpu_supports("bmi2"))},
        {"avx2", bool(__builtin_cpu_supports("avx2"))},
        {"avx512f", bool(__builtin_cpu_supports("avx512f"))},
        {"avx512bw", bool(__builtin_cpu_supports("avx512bw"))},
        {"avx512vl", bool(__builtin_cpu_supports("avx512vl"))},
        {"avx512vbmi2", bool(__builtin_cpu_supports("avx512vbmi2"))},
    };
    *count = std::size(features);
    return features;
}

const CpuFeature* FindFeature(std::string_view name) {
    size_t count = 0;
    const CpuFeature* features = KnownFeatures(&count);
    for (size_t k = 0; k < count; ++k)
        if (features[k].name == name) return &features[k];
    return nullptr;
}

SimdLevel Detect() {
    if (CpuRunsTarget(KVFD_TARGET_AVX512)) return SimdLevel::Avx512;
    if (CpuRunsTarget(KVFD_TARGET_AVX2)) return SimdLevel::Avx2;
    return SimdLevel::Sse2;  // part of baseline x86-64
}

std::atomic<int> chosenLevel{-1};  // -1: the detected one

}  // namespace

bool CpuFeatureIsKnown(std::string_view feature) { return FindFeature(feature) != nullptr; }

bool CpuRunsTarget(std::string_view targetList) {
    while (!targetList.empty()) {
        const size_t comma = targetList.find(',');
        const CpuFeature* feature = FindFeature(targetList.substr(0, comma));
        if (!feature || !feature->present) return false;
        // After the last name find has given npos, and npos + 1 wraps to 0: substr would hand back
        // the whole list and the loop would not end.
        targetList = comma == std::string_view::npos ? std::string_view() : targetList.substr(comma + 1);
    }
    return true;
}

SimdLevel DetectedSimdLevel() {
    static const SimdLevel detected = Detect();
    return detected;
}

SimdLevel ActiveSimdLevel() {
    const int chosen = chosenLevel.load(std::memory_order_relaxed);
    return chosen < 0 ? DetectedSimdLevel() : SimdLevel(chosen);
}

void SetSimdLevelForTesting(SimdLevel level) {
    // The minimum works because the enumerators rise with width: Avx512 asked for on an AVX2
    // machine stores 2, while Scalar stores 0.
    chosenLevel = int(std::min(level, DetectedSimdLevel()));
}
void ResetSimdLevelForTesting() { chosenLevel = -1; }
