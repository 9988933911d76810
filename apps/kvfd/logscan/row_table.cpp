/*
 * Adds rows at the end of the last chunk, opening a new one when it is full, and finds rows by
 * line number.
 */
#include "row_table.h"

#include <algorithm>

namespace logscan {

void RowTable::Append(std::span<const MatchedLine> lines) {
    for (size_t done = 0; done < lines.size();) {
        const size_t at = size_t(size_) & (kChunkRows - 1);
        // With 65536 rows held, `at` is 0 and chunk 1 does not exist yet, so it is made here.
        if (at == 0 && size_t(size_) >> kChunkBits == chunks_.size())
            chunks_.push_back(std::make_unique_for_overwrite<SpoolRow[]>(kChunkRows));
        SpoolRow* chunk = chunks_[size_t(size_) >> kChunkBits].get();
        const size_t count = std::min(kChunkRows - at, lines.size() - done);
        for (size_t k = 0; k < count; ++k) chunk[at + k] = {lines[done + k].number, lines[done + k].offset};
        done += count;
        size_ += int64_t(count);
    }
}

int64_t RowTable::LowerBound(int64_t line) const {
    int64_t low = 0, high = size_;
    // Halving works only while rows are appended in rising line order.
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if ((*this)[middle].line < line) low = middle + 1;
        else high = middle;
    }
    return low;
}

}  // namespace logscan
