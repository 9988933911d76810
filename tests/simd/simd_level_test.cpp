// The vector level's choice: every extension a level's bodies are compiled
// for is one the detection asks the CPU about, and a level is offered only
// with all of them.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <string_view>
#include <vector>

#include "simd/simd_level.h"
#include "simd/simd_level_testing.h"

namespace {

std::vector<std::string_view> Features(std::string_view list) {
    std::vector<std::string_view> names;
    for (size_t from = 0; from <= list.size();) {
        const size_t comma = std::min(list.find(',', from), list.size());
        names.push_back(list.substr(from, comma - from));
        from = comma + 1;
    }
    return names;
}

TEST(SimdLevel, EveryExtensionALevelNamesIsOneTheDetectionKnows) {
    for (std::string_view list : {KVFD_TARGET_AVX2, KVFD_TARGET_AVX512})
        for (std::string_view feature : Features(list)) EXPECT_TRUE(CpuFeatureIsKnown(feature)) << feature;
    EXPECT_FALSE(CpuFeatureIsKnown("avx512nonesuch"));
    EXPECT_FALSE(CpuRunsTarget("avx2,avx512nonesuch")) << "an unknown extension is taken as missing";
}

// The wide bodies inline the AVX2 helpers, so the wider list must hold the
// narrower one.
TEST(SimdLevel, TheAvx512ListHoldsTheAvx2One) {
    const std::vector<std::string_view> wide = Features(KVFD_TARGET_AVX512);
    for (std::string_view feature : Features(KVFD_TARGET_AVX2))
        EXPECT_NE(std::find(wide.begin(), wide.end(), feature), wide.end()) << feature;
}

TEST(SimdLevel, TheDetectedLevelIsTheWidestWhoseListTheCpuRuns) {
    const SimdLevel want = CpuRunsTarget(KVFD_TARGET_AVX512) ? SimdLevel::Avx512
                           : CpuRunsTarget(KVFD_TARGET_AVX2) ? SimdLevel::Avx2
                                                             : SimdLevel::Sse2;
    EXPECT_EQ(DetectedSimdLevel(), want);
    EXPECT_EQ(ActiveSimdLevel(), want);
}

TEST(SimdLevel, ATestLevelAboveTheDetectedOneIsLoweredToIt) {
    SetSimdLevelForTesting(SimdLevel::Scalar);
    EXPECT_EQ(ActiveSimdLevel(), SimdLevel::Scalar);
    SetSimdLevelForTesting(SimdLevel::Avx512);
    EXPECT_EQ(ActiveSimdLevel(), DetectedSimdLevel());
    ResetSimdLevelForTesting();
    EXPECT_EQ(ActiveSimdLevel(), DetectedSimdLevel());
}

}  // namespace
