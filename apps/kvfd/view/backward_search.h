// The viewer's own search towards the start of a file, which the control
// does not offer: the file is read backwards in chunks, so memory stays
// bounded whatever its size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// Reads up to `size` bytes at `offset` into `into`; returns how many it read.
using ReadAt = std::function<size_t(int64_t offset, char* into, size_t size)>;

struct BackwardMatch {
    bool found = false;
    int64_t offset = 0;
    bool readFailed = false;  // a read came back short before the scan was done
};

// The last occurrence of `pattern` that starts before `before` in a file of
// `fileSize` bytes (it may reach past `before`, as overlapping hits do).
// Without `caseSensitive` bytes compare as the control's search folds them.
BackwardMatch FindLastBefore(const ReadAt& read, int64_t fileSize, std::string_view pattern, bool caseSensitive,
                             int64_t before, size_t chunkSize = size_t(1) << 16);
