// The vector instruction set the scans use, chosen at run time: the module
// is built for baseline x86-64 and takes the widest level the CPU has.
#pragma once

enum class SimdLevel : int { Scalar = 0, Sse2 = 1, Avx2 = 2, Avx512 = 3 };

// What each level's bodies are compiled for (their target attributes). A
// level is offered only when the CPU has every extension its list names,
// so a body may use anything its list allows: BMI1's blsr and tzcnt among
// them.
#define KVFD_TARGET_AVX2 "avx2,bmi,popcnt"
#define KVFD_TARGET_AVX512 "avx2,avx512f,avx512bw,bmi,popcnt"

// The widest level this CPU runs.
SimdLevel DetectedSimdLevel();
// The level the scans use: the detected one unless a test asked for less.
SimdLevel ActiveSimdLevel();
