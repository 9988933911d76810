/*
 * Finds the nearest match on either side of an offset by searching whole lines, block by block,
 * away from it. Both directions first move to a line boundary, then keep one position, `at` or
 * `end`, that stays on a line boundary as it passes the lines already searched. Each block is cut
 * at the nearest hole; a line that touches the hole is skipped if it holds NULs alone and
 * otherwise read whole. Cancelling is checked once a block, and a read error ends the search with
 * its code in the result.
 */
#include "file_search.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "block_reader.h"

namespace logscan {
namespace {

// Six doublings lead from 64 KiB to 4 MiB.
constexpr size_t kFirstBlock = size_t(64) << 10;
constexpr size_t kLargestBlock = size_t(4) << 20;

// Gathers the matching lines of a block in file order, so that the backward search can walk them
// from the last.
class LineList final : public LineSink {
public:
    bool Line(size_t start, size_t end) override {
        lines.push_back({start, end});
        return true;
    }
    std::vector<ByteRange> lines;
};

// Stops at the first matching line with a match at or after `from` (absolute).
class FirstMatchSink final : public LineSink {
public:
    FirstMatchSink(LineMatcher& matcher, std::string_view lines, int64_t offset, int64_t from)
        : matcher_(matcher), lines_(lines), offset_(offset), from_(from) {}

    bool Line(size_t start, size_t end) override {
        const int64_t lineStart = offset_ + int64_t(start);
        // With the block at 1000, a line at 20 in it and `from` 1030, the line starts at 1020 and
        // the search at 10 within it. The matcher still gets the whole line, not just the part
        // from there.
        const size_t startInLine = from_ > lineStart ? size_t(from_ - lineStart) : 0;
        ByteRange range;
        // Matches that lie only before `from` do not count, so the search goes on to the next
        // line.
        if (!matcher_.FirstFrom(lines_.substr(start, end - start), startInLine, range)) return true;
        match = {true, false, 0, lineStart + int64_t(range.begin), int64_t(range.end - range.begin), lineStart};
        return false;
    }
    FileMatch match;

private:
    LineMatcher& matcher_;
    std::string_view lines_;
    int64_t offset_;
    int64_t from_;
};

// The first match in `lines` (whole lines from `offset`) at or after `from`.
bool FirstMatchIn(LineMatcher& matcher, std::string_view lines, int64_t offset, int64_t from, FileMatch& match) {
    FirstMatchSink sink(matcher, lines, offset, from);
    // A true return means the sink never stopped the matcher, so no line had a match.
    if (matcher.MatchingLines(lines, sink)) return false;
    match = sink.match;
    return true;
}

// The last match in `lines` (whole lines from `offset`) that starts before `before`.
bool LastMatchIn(LineMatcher& matcher, std::string_view lines, int64_t offset, int64_t before,
                 std::vector<ByteRange>& ranges, FileMatch& match) {
    // The block is searched forwards and the answer taken from the end: the last line with a match
    // that starts early enough wins.
    LineList matching;
    matcher.MatchingLines(lines, matching);
    for (auto line = matching.lines.rbegin(); line != matching.lines.rend(); ++line) {
        const int64_t lineStart = offset + int64_t(line->begin);
        matcher.Ranges(lines.substr(line->begin, line->end - line->begin), ranges);
        for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
            // Strictly before: with matches at 5 and 12 and `before` 12, the one at 5 is taken, so
            // repeating the search from a match moves on.
            if (lineStart + int64_t(range->begin) < before) {
                match = {true, false, 0, lineStart + int64_t(range->begin), int64_t(range->end - range->begin),
                         lineStart};
                return true;
            }
        }
    }
    return false;
}

}  // namespace

FileMatch FindForward(LineMatcher& matcher, const SearchPlace& place, const std::atomic<bool>& cancel,
                      const ProgressReceiver& onProgress) {
    FileMatch result;
    // Line ends are looked for in the data alone; holes are stepped over
    // only where the pattern cannot match.
    const FileHoles whole({{0, place.fileSize}}, place.fileSize);
    const FileHoles& data = place.holes ? *place.holes : whole;
    const FileHoles& holes = place.holes && !MayMatchNulLine(matcher) ? *place.holes : whole;
    // The line holding the offset is searched from its start; FirstMatchSink then drops what lies
    // before the offset.
    int64_t at = LineStartBefore(place.fd, data, std::min(place.offset, place.fileSize), result.readError);
    if (result.readError) return result;
    ReadBuffer buffer;
    for (size_t block = kFirstBlock; at < place.fileSize; block = std::min(block * 2, kLargestBlock)) {
        if (cancel.load(std::memory_order_relaxed)) return result.cancelled = true, result;
        // Lines that end before the next hole are read as they are.
        const int64_t hole = std::min(holes.HoleFrom(at), place.fileSize);
        const int64_t blockEnd = std::min(hole, at + int64_t(block));
        OwnedLines owned{{}, at, 0};
        // A line cut off by the hole is left out here, as its rest is not yet known; at the end of
        // the file an unfinished line is complete and is kept.
        if (blockEnd > at) owned = ReadOwnedLines(place.fd, at, hole, at, blockEnd, hole < place.fileSize, buffer);
        if (owned.error) return result.readError = owned.error, result;
        if (owned.lines.empty()) {  // the line from `at` runs into the hole
            const HoleLine line = LineIntoHole(place.fd, holes, at, hole);
            if (line.error) return result.readError = line.error, result;
            if (line.onlyNul) {
                at = line.end;
                if (onProgress) onProgress(at - place.offset, place.fileSize - place.offset);
                continue;
            }
            // The line holds more than NULs, so it is read through the hole. The range from `at`
            // to `at` + 1 holds one line start, which limits the read to this line.
            owned = ReadOwnedLines(place.fd, at, place.fileSize, at, at + 1, false, buffer);
            if (owned.error) return result.readError = owned.error, result;
        }
        if (FirstMatchIn(matcher, owned.lines, owned.offset, place.offset, result)) return result;
        // Lines are taken whole, so the next block starts at a line start again.
        at = owned.offset + int64_t(owned.lines.size());
        if (onProgress) onProgress(at - place.offset, place.fileSize - place.offset);
    }
    return result;
}

FileMatch FindBackward(LineMatcher& matcher, const SearchPlace& place, const std::atomic<bool>& cancel,
                       const ProgressReceiver& onProgress) {
    FileMatch result;
    const int64_t before = std::min(place.offset, place.fileSize);
    if (before <= 0) return result;
    // The line holding the byte before `before` is read whole, as its match may reach past it.
    const FileHoles whole({{0, place.fileSize}}, place.fileSize);
    const FileHoles& data = place.holes ? *place.holes : whole;
    const FileHoles& holes = place.holes && !MayMatchNulLine(matcher) ? *place.holes : whole;
    // A match before 100 starts at byte 99 at the latest, so the line holding byte 99 is the last
    // one to search.
    int64_t end = LineEndFrom(place.fd, data, before - 1, result.readError);
    if (result.readError) return result;
    std::vector<ByteRange> ranges;
    ReadBuffer buffer;
    for (size_t block = kFirstBlock; end > 0;) {
        if (cancel.load(std::memory_order_relaxed)) return result.cancelled = true, result;
        // The stretch back to the hole before `end` counts as starting a line.
        const int64_t dataStart = holes.DataStartBefore(end);
        const int64_t blockBegin = std::max<int64_t>(dataStart, end - int64_t(block));
        OwnedLines owned{{}, end, 0};
        if (blockBegin < end) owned = ReadOwnedLines(place.fd, dataStart, end, blockBegin, end, false, buffer);
        if (owned.error) return result.readError = owned.error, result;
        if (owned.offset < 0) {  // one line longer than the block: take more at once
            // Not capped at kLargestBlock: a line longer than 4 MiB must fit in the end, or the
            // loop would never get past it.
            block *= 2;
            continue;
        }
        std::string_view lines = owned.lines;
        if (dataStart == 0 || owned.offset > dataStart) {
            if (LastMatchIn(matcher, lines, owned.offset, before, ranges, result)) return result;
            end = owned.offset;
        } else {  // the first line reaches back into the hole
            const char* feed =
                lines.empty() ? nullptr : static_cast<const char*>(std::memchr(lines.data(), '\n', lines.size()));
            // With "ab\ncd\n" at 4096, `first` is 3, the first line's text ends at 4098 and the
            // whole lines after it start at 4099.
            const size_t first = feed ? size_t(feed - lines.data()) + 1 : lines.size();
            const int64_t textEnd = dataStart + int64_t(feed ? first - 1 : first);
            const HoleLine line = LineOutOfHole(place.fd, holes, dataStart, textEnd, dataStart + int64_t(first));
            if (line.error) return result.readError = line.error, result;
            // These lines lie after the one that comes out of the hole, so they must be searched
            // before it for the last match to win.
            if (LastMatchIn(matcher, lines.substr(first), dataStart + int64_t(first), before, ranges, result))
                return result;
            if (!line.onlyNul) {
                owned = ReadOwnedLines(place.fd, line.begin, line.end, line.begin, line.begin + 1, false, buffer);
                if (owned.error) return result.readError = owned.error, result;
                if (LastMatchIn(matcher, owned.lines, owned.offset, before, ranges, result)) return result;
            }
            // The line may have begun far back in the hole; the next round goes on from there.
            end = line.begin;
        }
        // Also brings a block that outgrew the limit for a long line back to 4 MiB.
        block = std::min(block * 2, kLargestBlock);
        if (onProgress) onProgress(before - end, before);
    }
    return result;
}

}  // namespace logscan
