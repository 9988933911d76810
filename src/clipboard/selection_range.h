// The selected byte range in file order, kept inside the file.
#pragma once
#include <algorithm>
#include <cstdint>

#include "control/control_record.h"

struct SelectionRange {
    LONG start;
    LONG length;  // 0 or more
};

// SelStart may sit before the file (a negative TopByteOffset written by the
// program) and a backward length may reach before offset 0; only the part
// of the range that lies in the file is read.
inline SelectionRange SelectionInFile(const ControlRecord& record) {
    const int64_t end = int64_t(record.SelStart) + record.SelLength;
    int64_t low = std::min<int64_t>(record.SelStart, end);
    int64_t high = std::max<int64_t>(record.SelStart, end);
    low = std::clamp<int64_t>(low, 0, record.TotalBytes);
    high = std::clamp<int64_t>(high, 0, record.TotalBytes);
    return {LONG(low), LONG(high - low)};
}
