// Hooks for tests only: the scans' vector level and the load's worker
// count, so that every path chosen at run time can be checked against the
// plain rule on one machine. Only tests set them.
#pragma once
#include "filestore/simd_level.h"

// A level above the detected one is lowered to it.
void SetSimdLevelForTesting(SimdLevel level);
void ResetSimdLevelForTesting();
// 0: the load chooses (one thread for small files). 1 pins the load to the
// sequential passes; more splits every file, however small, into that many
// ranges.
void SetLoadThreadsForTesting(unsigned threads);
unsigned LoadThreadsForTesting();
