// The viewer's own search towards the start of a file, which the control
// does not offer: the file is read backwards in chunks, so memory stays
// bounded whatever its size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "positional_read.h"
#include "scan_result.h"

// The last occurrence of `pattern` that starts before `before` in a file of
// `fileSize` bytes (it may reach past `before`, as overlapping hits do).
// Without `caseSensitive` bytes compare as the control's search folds them.
// A read that comes back short before the scan is done is a failure, not the end.
ScanResult FindLastBefore(const ReadAt& read, int64_t fileSize, std::string_view pattern, bool caseSensitive,
                          int64_t before, size_t chunkSize = size_t(1) << 16);
