#include "line_feed_count.h"

#include <algorithm>
#include <cstring>

#include "vector_level.h"

namespace kvfd::sources {
namespace {

using Bytes64 = signed char __attribute__((vector_size(64)));

// Lanes of a comparison are -1 where a byte is a line feed; subtracting
// them counts per lane, and a lane holds at most 127 before it is summed.
constexpr size_t kStepsPerSum = 127;

[[gnu::always_inline]] inline size_t CountLineFeedsIn(const char* bytes, size_t count) {
    const Bytes64 feeds = Bytes64{} + '\n';
    size_t total = 0, at = 0;
    while (count - at >= 64) {
        Bytes64 lanes{};
        const size_t steps = std::min((count - at) / 64, kStepsPerSum);
        for (size_t s = 0; s < steps; ++s, at += 64) {
            Bytes64 block;
            std::memcpy(&block, bytes + at, 64);
            lanes -= (block == feeds);
        }
        // Summed here, not in a helper: a vector passed by value has another
        // ABI in each build.
        unsigned char counts[64];
        std::memcpy(counts, &lanes, 64);
        for (unsigned char c : counts) total += c;
    }
    for (; at < count; ++at) total += bytes[at] == '\n';
    return total;
}

__attribute__((target("arch=x86-64-v4"))) size_t CountLineFeedsV4(const char* bytes, size_t count) {
    return CountLineFeedsIn(bytes, count);
}
__attribute__((target("avx2"))) size_t CountLineFeedsAvx2(const char* bytes, size_t count) {
    return CountLineFeedsIn(bytes, count);
}
size_t CountLineFeedsBaseline(const char* bytes, size_t count) { return CountLineFeedsIn(bytes, count); }

}  // namespace

size_t CountLineFeeds(const char* bytes, size_t count) {
    static const auto build = BuildFor(CpuVectorLevel(), CountLineFeedsV4, CountLineFeedsAvx2, CountLineFeedsBaseline);
    return build(bytes, count);
}

}  // namespace kvfd::sources
