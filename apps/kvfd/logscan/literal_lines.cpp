#include "literal_lines.h"

#include <algorithm>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace logscan {
namespace {

constexpr size_t kMinLiteral = 2;
constexpr size_t kMaxLiteral = 64;  // keeps the scalar tail of a buffer short
constexpr size_t kStep = 32;
// Failed candidates allowed: this many, and one for each 8 bytes passed;
// each costs at most one compare of the literal, so the work stays linear.
constexpr size_t kFreeMisses = 1024;
constexpr size_t kBytesPerMiss = 8;

struct Walker {
    std::string_view buffer;
    std::string_view literal;
    LineSink& sink;
    size_t misses = 0;

    bool Holds(size_t at) const {
        return std::memcmp(buffer.data() + at + 1, literal.data() + 1, literal.size() - 2) == 0;
    }

    // The line around a match at `at`, reported; gives where to go on.
    size_t Report(size_t at, bool& stopped) {
        const void* before = memrchr(buffer.data(), '\n', at);
        const size_t start = before ? static_cast<const char*>(before) - buffer.data() + 1 : 0;
        const size_t from = at + literal.size();
        const void* feed = std::memchr(buffer.data() + from, '\n', buffer.size() - from);
        const size_t end = feed ? static_cast<const char*>(feed) - buffer.data() : buffer.size();
        stopped = !sink.Line(start, end);
        return end + 1;
    }

    bool TooDense(size_t at) const { return misses > kFreeMisses + at / kBytesPerMiss; }

    size_t LineStartOf(size_t at) const {
        const void* before = memrchr(buffer.data(), '\n', at);
        return before ? static_cast<const char*>(before) - buffer.data() + 1 : 0;
    }
};

#if defined(__x86_64__)
__attribute__((target("avx2,bmi"))) LiteralWalk WalkAvx2(Walker& walk) {
    const std::string_view buffer = walk.buffer;
    const size_t last = walk.literal.size() - 1;
    const __m256i first = _mm256_set1_epi8(walk.literal.front());
    const __m256i final = _mm256_set1_epi8(walk.literal.back());
    size_t at = 0;
    bool stopped = false;
    while (at + last + kStep <= buffer.size()) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buffer.data() + at));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buffer.data() + at + last));
        uint32_t mask = uint32_t(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, final))));
        size_t next = at + kStep;
        for (; mask != 0; mask = _blsr_u32(mask)) {
            const size_t candidate = at + size_t(_tzcnt_u32(mask));
            if (walk.Holds(candidate)) {
                next = walk.Report(candidate, stopped);
                break;
            }
            ++walk.misses;
        }
        if (stopped) return {LiteralWalk::End::Stopped, 0};
        if (walk.TooDense(next))
            return {LiteralWalk::End::TooDense, walk.LineStartOf(std::min(next, buffer.size()))};
        at = next;
    }
    // The last positions, fewer than a step and the literal, one by one.
    for (; at + last < buffer.size(); ++at) {
        if (buffer[at] != walk.literal.front() || buffer[at + last] != walk.literal.back() || !walk.Holds(at))
            continue;
        at = walk.Report(at, stopped) - 1;
        if (stopped) return {LiteralWalk::End::Stopped, 0};
    }
    return {};
}

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
}
#endif

}  // namespace

bool LiteralProbeFits(std::string_view literal) {
#if defined(__x86_64__)
    static const bool avx2 = HasAvx2();
    return avx2 && literal.size() >= kMinLiteral && literal.size() <= kMaxLiteral;
#else
    (void)literal;
    return false;
#endif
}

LiteralWalk LiteralLines(std::string_view buffer, std::string_view literal, LineSink& sink) {
    Walker walk{buffer, literal, sink};
#if defined(__x86_64__)
    return WalkAvx2(walk);
#else
    (void)walk;
    return {LiteralWalk::End::TooDense, 0};
#endif
}

}  // namespace logscan
