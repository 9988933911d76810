// The vector levels this CPU runs, for tests that check every path the
// module may choose at run time.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filestore/simd_level.h"

inline std::vector<SimdLevel> LevelsOfThisCpu() {
    std::vector<SimdLevel> levels;
    for (int l = 0; l <= int(DetectedSimdLevel()); ++l) levels.push_back(SimdLevel(l));
    return levels;
}

inline std::string LevelName(const ::testing::TestParamInfo<SimdLevel>& info) {
    static const char* const kNames[] = {"Scalar", "Sse2", "Avx2", "Avx512"};
    return kNames[int(info.param)];
}
