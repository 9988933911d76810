// The rows of a results spool, each with its line in the file: kept in
// fixed chunks, so that millions of them are added without moving the
// ones already held.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "filter_scan.h"

namespace logscan {

struct SpoolRow {
    int64_t line = 0;    // 1-based line number in the file
    int64_t offset = 0;  // byte offset of that line
};
static_assert(sizeof(SpoolRow) == 16);

class RowTable {
public:
    int64_t Size() const { return size_; }
    const SpoolRow& operator[](int64_t index) const {
        return chunks_[size_t(index) >> kChunkBits][size_t(index) & (kChunkRows - 1)];
    }
    void Append(std::span<const MatchedLine> lines);
    void Append(const MatchedLine& line) { Append(std::span<const MatchedLine>(&line, 1)); }
    // The first row whose line is at or after `line` (Size() when none is).
    int64_t LowerBound(int64_t line) const;

private:
    static constexpr unsigned kChunkBits = 16;
    static constexpr size_t kChunkRows = size_t(1) << kChunkBits;

    std::vector<std::unique_ptr<SpoolRow[]>> chunks_;
    int64_t size_ = 0;
};

}  // namespace logscan
