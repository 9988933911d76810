// A file held in memory with the control's line index built over it, as the
// scan sees a loaded file. Reads are logged and can be made to fail.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "search/scan.h"

class MemoryScanSource : public ScanSource {
public:
    explicit MemoryScanSource(std::string_view bytes) : bytes_(bytes) { BuildLineTable(); }

    LONG TotalBytes() const { return LONG(bytes_.size()); }
    LONG TotalLines() const { return totalLines_; }

    // The line that holds offset: a linear lookup over the table would give
    // the same, a negative offset and the last line's bytes yield the last line.
    LONG LineFromOffset(LONG offset) const {
        if (offset >= 0 && totalLines_ > 1 && offset < lineTable_[totalLines_]) {
            auto first = lineTable_.begin() + 1, last = lineTable_.begin() + totalLines_ + 1;
            return LONG(std::upper_bound(first, last, offset) - lineTable_.begin()) - 1;
        }
        return offset <= TotalBytes() ? totalLines_ : -1;
    }

    LONG LineStartOf(LONG offset) override {
        LONG line = LineFromOffset(offset);
        if (line < 0) {
            lookupPastEnd_ = true;
            return 0;
        }
        return lineTable_[line];
    }

    LONG ReadAt(LONG base, BYTE* buffer, LONG count) override {
        readBases_.push_back(base);
        if (LONG(readBases_.size()) == failingRead_) return -1;
        if (base < 0 || base > TotalBytes()) return 0;
        LONG got = std::min<LONG>(count, TotalBytes() - base);
        std::memcpy(buffer, bytes_.data() + base, size_t(got));
        return got;
    }

    void FailRead(LONG ordinal) { failingRead_ = ordinal; }  // 1 = the first read
    const std::vector<LONG>& ReadBases() const { return readBases_; }
    bool LookedUpPastEnd() const { return lookupPastEnd_; }

private:
    // Entry 0 unused, entry k the start of line k, then the file length.
    void BuildLineTable() {
        lineTable_ = {0, 0};
        for (size_t i = 0; i < bytes_.size(); ++i)
            if (bytes_[i] == '\n') lineTable_.push_back(LONG(i + 1));
        LONG lastEntry = LONG(lineTable_.size()) - 1;
        lineTable_.push_back(TotalBytes());
        totalLines_ = lastEntry - 1 + (lineTable_[lastEntry] != TotalBytes() ? 1 : 0);
    }

    std::string bytes_;
    std::vector<LONG> lineTable_;
    LONG totalLines_ = 0;
    std::vector<LONG> readBases_;
    LONG failingRead_ = 0;
    bool lookupPastEnd_ = false;
};
