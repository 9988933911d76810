// The vector instruction set the scans use, chosen at run time: the module
// is built for baseline x86-64 and takes the widest level the CPU has.
#pragma once

enum class SimdLevel : int { Scalar = 0, Sse2 = 1, Avx2 = 2, Avx512 = 3 };

// The widest level this CPU runs.
SimdLevel DetectedSimdLevel();
// The level the scans use: the detected one unless a test asked for less.
SimdLevel ActiveSimdLevel();
