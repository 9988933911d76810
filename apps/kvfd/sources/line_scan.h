// Scans of a stretch of a file that the line index leaves to be read: the
// line feeds before an offset, and where the n-th line feed ends.
#pragma once
#include <cstdint>
#include <optional>

namespace kvfd::sources {

// Line feeds in [begin, end) of `fd`; nullopt on a read error or when the
// file ends early.
std::optional<uint64_t> CountLineFeedsIn(int fd, uint64_t begin, uint64_t end);
// The offset just after the `n`-th line feed (1-based) from `begin`, before
// `end`; nullopt when there are fewer or a read fails.
std::optional<uint64_t> AfterNthLineFeed(int fd, uint64_t begin, uint64_t end, uint64_t n);
// The start of the line holding `offset` when it lies within `limit` bytes
// back; nullopt when no line feed is that near (or on a read error).
std::optional<uint64_t> LineStartWithin(int fd, uint64_t offset, uint64_t limit);
// The first line start at or after `offset`, within `limit` bytes on;
// nullopt when none is that near (or on a read error).
std::optional<uint64_t> NextLineStartWithin(int fd, uint64_t offset, uint64_t limit);

}  // namespace kvfd::sources
