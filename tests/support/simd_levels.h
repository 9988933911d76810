// The vector levels this CPU runs, for tests that check every path the
// module may choose at run time.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "filestore/scan_testing.h"
#include "filestore/simd_level.h"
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
