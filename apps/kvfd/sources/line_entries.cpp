#include "line_entries.h"

#include <algorithm>

#include "line_feed_count.h"

namespace kvfd::sources {
namespace {

// Stretches are counted a step at a time; only a step where an entry may
// fall is looked at more closely, a piece and then a byte at a time.
constexpr size_t kStep = 4096;
constexpr size_t kPiece = 64;

}  // namespace

bool EntryCollector::MayPlaceEntry(uint64_t offset, size_t count, size_t feeds) const {
    if (feeds == 0) return false;
    return sinceEntry_ + feeds >= kLinesPerEntry || offset + count >= lastEntry_ + kBytesPerEntry;
}

void EntryCollector::Feed(const char* bytes, size_t count, uint64_t offset) {
    FeedInSteps(bytes, count, offset, kStep);
}

void EntryCollector::FeedInSteps(const char* bytes, size_t count, uint64_t offset, size_t step) {
    for (size_t at = 0; at < count; at += step) {
        const size_t n = std::min(step, count - at);
        const size_t feeds = CountLineFeeds(bytes + at, n);
        if (!MayPlaceEntry(offset + at, n, feeds)) {
            sinceEntry_ += feeds;
            feeds_ += feeds;
        } else if (step > kPiece) {
            FeedInSteps(bytes + at, n, offset + at, kPiece);
        } else {
            FeedEachByte(bytes + at, n, offset + at);
        }
    }
}

void EntryCollector::FeedEachByte(const char* bytes, size_t count, uint64_t offset) {
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] != '\n') continue;
        ++feeds_;
        ++sinceEntry_;
        const uint64_t lineStart = offset + i + 1;
        if (sinceEntry_ >= kLinesPerEntry || lineStart - lastEntry_ >= kBytesPerEntry) {
            entries_.push_back({lineStart, feeds_});
            lastEntry_ = lineStart;
            sinceEntry_ = 0;
        }
    }
}

}  // namespace kvfd::sources
