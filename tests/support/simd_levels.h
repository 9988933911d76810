// The vector levels this CPU runs, for tests that check every path the
// module may choose at run time.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "simd/simd_level_testing.h"
#include "simd/simd_level.h"
#include "kv16/testing.h"

inline std::vector<SimdLevel> LevelsOfThisCpu() {
    std::vector<SimdLevel> levels;
    for (int l = 0; l <= int(DetectedSimdLevel()); ++l) levels.push_back(SimdLevel(l));
    return levels;
}

inline std::string LevelName(const ::testing::TestParamInfo<SimdLevel>& info) {
    static const char* const kNames[] = {"Scalar", "Sse2", "Avx2", "Avx512"};
    return kNames[int(info.param)];
}

// Tests run at one vector level and with a count of threads or parts; the
// level is forced for the test, and no injected fault outlives it.
class LevelAndCountTest : public ::testing::TestWithParam<std::tuple<SimdLevel, unsigned>> {
protected:
    void SetUp() override {
        FaultReset();
        SetSimdLevelForTesting(std::get<0>(GetParam()));
    }
    void TearDown() override {
        ResetSimdLevelForTesting();
        FaultReset();
    }
};

// "Avx2_5": the level and the count, for naming the instances.
inline std::string LevelAndCountName(const ::testing::TestParamInfo<std::tuple<SimdLevel, unsigned>>& info) {
    return LevelName({std::get<0>(info.param), info.index}) + "_" + std::to_string(std::get<1>(info.param));
}

// Instances of a LevelAndCountTest for every level of this CPU and each count.
#define INSTANTIATE_LEVELS_AND_COUNTS(suite, ...)                                                                  \
    INSTANTIATE_TEST_SUITE_P(LevelsAndThreads, suite,                                                              \
                             ::testing::Combine(::testing::ValuesIn(LevelsOfThisCpu()), ::testing::Values(__VA_ARGS__)), \
                             LevelAndCountName)
