// Hooks for tests only: the scans' vector level, so that every path chosen
// at run time can be checked against the plain rule on one machine. The
// worker counts of loads and searches are arguments of their range and block
// functions, which the tests call directly. Only tests set these.
#pragma once
#include <string_view>

#include "simd/simd_level.h"

// A level above the detected one is lowered to it.
void SetSimdLevelForTesting(SimdLevel level);
void ResetSimdLevelForTesting();

// Whether the detection knows how to ask the CPU for an extension named in
// a target list; a list naming one it does not know is never offered.
bool CpuFeatureIsKnown(std::string_view feature);
// Whether a target list such as KVFD_TARGET_AVX2 runs on this CPU.
bool CpuRunsTarget(std::string_view targetList);
