#include "line_scan.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "data_extents.h"
#include "line_feed_count.h"
#include "positional_read.h"

namespace kvfd::sources {
namespace {

constexpr size_t kBlock = 256 * 1024;
constexpr size_t kPiece = 64;

// Index just after the n-th line feed of bytes[0, count), which holds at
// least n: counted a piece at a time, then byte by byte in the last piece.
size_t AfterNthIn(const char* bytes, size_t count, uint64_t n) {
    size_t at = 0;
    for (;; at += kPiece) {
        const size_t feeds = CountLineFeeds(bytes + at, std::min(kPiece, count - at));
        if (feeds >= n) break;
        n -= feeds;
    }
    for (;; ++at)
        if (bytes[at] == '\n' && --n == 0) return at + 1;
}

// Calls `use(bytes, count, offset)` on the data of [begin, end) a block at a
// time, the holes skipped, until it returns false; false on a read error.
template <typename Use>
bool ForEachDataBlock(int fd, uint64_t begin, uint64_t end, Use use) {
    std::vector<char> buffer(size_t(std::min<uint64_t>(kBlock, end - begin)));
    for (const Extent& extent : DataExtents(fd, begin, end)) {
        for (uint64_t at = extent.begin; at < extent.end; at += buffer.size()) {
            const size_t count = size_t(std::min<uint64_t>(buffer.size(), extent.end - at));
            if (!ReadExactly(fd, buffer.data(), count, at)) return false;
            if (!use(buffer.data(), count, at)) return true;
        }
    }
    return true;
}

}  // namespace

std::optional<uint64_t> CountLineFeedsIn(int fd, uint64_t begin, uint64_t end) {
    uint64_t feeds = 0;
    const bool read = ForEachDataBlock(fd, begin, end, [&](const char* bytes, size_t count, uint64_t) {
        feeds += CountLineFeeds(bytes, count);
        return true;
    });
    return read ? std::optional<uint64_t>(feeds) : std::nullopt;
}

std::optional<uint64_t> AfterNthLineFeed(int fd, uint64_t begin, uint64_t end, uint64_t n) {
    if (n == 0) return begin;
    std::optional<uint64_t> found;
    ForEachDataBlock(fd, begin, end, [&](const char* bytes, size_t count, uint64_t at) {
        const size_t feeds = CountLineFeeds(bytes, count);
        if (feeds < n) {
            n -= feeds;
            return true;
        }
        found = at + AfterNthIn(bytes, count, n);
        return false;
    });
    return found;
}

std::optional<uint64_t> LineStartWithin(int fd, uint64_t offset, uint64_t limit) {
    const uint64_t floor = offset > limit ? offset - limit : 0;
    std::vector<char> buffer(std::min<uint64_t>(kBlock, std::max<uint64_t>(1, offset - floor)));
    for (uint64_t end = offset; end > floor;) {
        const size_t count = size_t(std::min<uint64_t>(buffer.size(), end - floor));
        const uint64_t at = end - count;
        if (!ReadExactly(fd, buffer.data(), count, at)) return std::nullopt;
        if (const void* feed = ::memrchr(buffer.data(), '\n', count))
            return at + uint64_t(static_cast<const char*>(feed) - buffer.data()) + 1;
        end = at;
    }
    if (floor == 0) return 0;  // the first line
    return std::nullopt;
}

std::optional<uint64_t> NextLineStartWithin(int fd, uint64_t offset, uint64_t limit) {
    if (offset == 0) return 0;
    // A line feed just before offset makes offset itself a line start.
    std::optional<uint64_t> found;
    if (!ForEachDataBlock(fd, offset - 1, offset - 1 + limit + 1, [&](const char* bytes, size_t count, uint64_t at) {
            const void* feed = std::memchr(bytes, '\n', count);
            if (feed) found = at + uint64_t(static_cast<const char*>(feed) - bytes) + 1;
            return !feed;
        }))
        return std::nullopt;
    return found;
}

}  // namespace kvfd::sources
