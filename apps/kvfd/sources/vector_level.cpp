#include "vector_level.h"

namespace kvfd::sources {

VectorLevel CpuVectorLevel() {
    __builtin_cpu_init();  // a caller may run before the constructors
    if (__builtin_cpu_supports("x86-64-v4")) return VectorLevel::X86_64_V4;
    if (__builtin_cpu_supports("avx2")) return VectorLevel::Avx2;
    return VectorLevel::Baseline;
}

}  // namespace kvfd::sources
