// The widest vector level the CPU runs, for the scans built once per level.
// A scan picks its build at its first call, not through an ifunc
// (target_clones): an ifunc's resolver runs while the program is relocated,
// before ThreadSanitizer is set up, and such a program does not start.
#pragma once

namespace kvfd::sources {

enum class VectorLevel { Baseline, Avx2, X86_64_V4 };

VectorLevel CpuVectorLevel();

template <class Scan>
Scan BuildFor(VectorLevel level, Scan v4, Scan avx2, Scan baseline) {
    switch (level) {
        case VectorLevel::X86_64_V4: return v4;
        case VectorLevel::Avx2: return avx2;
        case VectorLevel::Baseline: break;
    }
    return baseline;
}

}  // namespace kvfd::sources
