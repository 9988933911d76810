#include "file_search.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "block_reader.h"

namespace logscan {
namespace {

constexpr size_t kFirstBlock = size_t(64) << 10;
constexpr size_t kLargestBlock = size_t(4) << 20;

// The start of the line holding `offset`: read backwards in growing pieces.
int64_t LineStartOf(int fd, int64_t offset, int& error) {
    ReadBuffer piece;
    size_t step = size_t(4) << 10;
    for (int64_t end = offset; end > 0; step *= 2) {
        const int64_t begin = std::max<int64_t>(0, end - int64_t(step));
        piece.Resize(0, 0);
        if (!ReadAppend(fd, begin, end, piece)) return error = errno, 0;
        if (const void* feed = memrchr(piece.Data(), '\n', piece.Size()))
            return begin + (static_cast<const char*>(feed) - piece.Data()) + 1;
        end = begin;
    }
    return 0;
}

// Just past the '\n' at or after `offset` (or the file's end): read on in growing pieces.
int64_t LineEndAfter(int fd, int64_t offset, int64_t fileSize, int& error) {
    ReadBuffer piece;
    size_t step = size_t(4) << 10;
    for (int64_t begin = offset; begin < fileSize; step *= 2) {
        const int64_t end = std::min<int64_t>(fileSize, begin + int64_t(step));
        piece.Resize(0, 0);
        if (!ReadAppend(fd, begin, end, piece)) return error = errno, 0;
        if (const void* feed = std::memchr(piece.Data(), '\n', piece.Size()))
            return begin + (static_cast<const char*>(feed) - piece.Data()) + 1;
        begin = end;
    }
    return fileSize;
}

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
        const size_t startInLine = from_ > lineStart ? size_t(from_ - lineStart) : 0;
        ByteRange range;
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

}  // namespace

FileMatch FindForward(LineMatcher& matcher, const SearchPlace& place, const std::atomic<bool>& cancel,
                      const ProgressReceiver& onProgress) {
    FileMatch result;
    int64_t at = LineStartOf(place.fd, std::min(place.offset, place.fileSize), result.readError);
    if (result.readError) return result;
    ReadBuffer buffer;
    for (size_t block = kFirstBlock; at < place.fileSize; block = std::min(block * 2, kLargestBlock)) {
        if (cancel.load(std::memory_order_relaxed)) return result.cancelled = true, result;
        const int64_t blockEnd = std::min(place.fileSize, at + int64_t(block));
        const OwnedLines owned = ReadOwnedLines(place.fd, at, place.fileSize, at, blockEnd, false, buffer);
        if (owned.error) return result.readError = owned.error, result;
        const std::string_view lines = owned.lines;
        FirstMatchSink sink(matcher, lines, owned.offset, place.offset);
        if (!matcher.MatchingLines(lines, sink)) return sink.match;
        at = owned.offset + int64_t(lines.size());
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
    int64_t end = LineEndAfter(place.fd, before - 1, place.fileSize, result.readError);
    if (result.readError) return result;
    std::vector<ByteRange> ranges;
    ReadBuffer buffer;
    for (size_t block = kFirstBlock; end > 0;) {
        if (cancel.load(std::memory_order_relaxed)) return result.cancelled = true, result;
        const int64_t blockBegin = std::max<int64_t>(0, end - int64_t(block));
        const OwnedLines owned = ReadOwnedLines(place.fd, 0, end, blockBegin, end, false, buffer);
        if (owned.error) return result.readError = owned.error, result;
        if (owned.offset < 0) {  // one line longer than the block: take more at once
            block *= 2;
            continue;
        }
        const std::string_view lines = owned.lines;
        LineList matching;
        matcher.MatchingLines(lines, matching);
        for (auto line = matching.lines.rbegin(); line != matching.lines.rend(); ++line) {
            const int64_t lineStart = owned.offset + int64_t(line->begin);
            matcher.Ranges(lines.substr(line->begin, line->end - line->begin), ranges);
            for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
                if (lineStart + int64_t(range->begin) < before)
                    return {true, false, 0, lineStart + int64_t(range->begin), int64_t(range->end - range->begin),
                            lineStart};
            }
        }
        end = owned.offset;
        block = std::min(block * 2, kLargestBlock);
        if (onProgress) onProgress(before - end, before);
    }
    return result;
}

}  // namespace logscan
