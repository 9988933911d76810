// Counting line feeds at memory speed, for the line numbers of matches.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace logscan {

// Turns rising byte positions in [0, size] of `data` into how many '\n'
// bytes lie before each, in one pass over the bytes however many positions
// there are; gives how many the whole holds.
int64_t LineFeedsBefore(const char* data, size_t size, std::span<int64_t> positions);
// The same by the baseline instructions alone (what a machine without AVX2 runs).
int64_t LineFeedsBeforeBaseline(const char* data, size_t size, std::span<int64_t> positions);

}  // namespace logscan
