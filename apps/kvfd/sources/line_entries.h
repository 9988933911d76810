// The entries of a sparse line index: a line start now and then, with the
// number of the line that starts there (0-based), so that any line is found
// from the nearest entry by a short scan.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvfd::sources {

struct LineEntry {
    uint64_t offset;  // where a line starts
    uint64_t line;    // line feeds before it
    bool operator==(const LineEntry&) const = default;
};

// A new entry once this many lines or bytes have passed since the last
// one, at the next line start: a scan from an entry then reads at most
// about kBytesPerEntry plus the longest line.
constexpr uint64_t kLinesPerEntry = 4096;
constexpr uint64_t kBytesPerEntry = uint64_t(1) << 20;

// Collects the entries of one stretch of a file fed in order; the line
// numbers count from the stretch's start.
class EntryCollector {
public:
    explicit EntryCollector(uint64_t start) : lastEntry_(start) {}
    // `bytes` lie at `offset` in the file; holes between calls hold no line feeds.
    void Feed(const char* bytes, size_t count, uint64_t offset);

    uint64_t LineFeeds() const { return feeds_; }
    std::vector<LineEntry>& Entries() { return entries_; }

private:
    bool MayPlaceEntry(uint64_t offset, size_t count, size_t feeds) const;
    void FeedInSteps(const char* bytes, size_t count, uint64_t offset, size_t step);
    void FeedEachByte(const char* bytes, size_t count, uint64_t offset);

    uint64_t lastEntry_;
    uint64_t sinceEntry_ = 0;
    uint64_t feeds_ = 0;
    std::vector<LineEntry> entries_;
};

}  // namespace kvfd::sources
