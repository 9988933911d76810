// Hooks for tests only: the scans' vector level, so that every path chosen
// at run time can be checked against the plain rule on one machine. The
// worker counts of loads and searches are arguments of their range and block
// functions, which the tests call directly. Only tests set these.
#pragma once
#include "filestore/simd_level.h"

// A level above the detected one is lowered to it.
void SetSimdLevelForTesting(SimdLevel level);
void ResetSimdLevelForTesting();
