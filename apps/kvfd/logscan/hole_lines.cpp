/*
 * Finds and reads lines of a sparse file while touching only its stretches of data. FileHoles
 * answers where holes and data lie; two searches, one forward and one backward, walk the stretches
 * for the '\n' that bounds a line and show the text they pass to a callback, which is how a line
 * is found to hold NULs alone. MayMatchNulLine tells whether such a line can matter to a finder,
 * and ReadLineThroughHoles builds the shortened text for a line that has to be matched. The
 * searches rely on the stretches being sorted and not overlapping, and results count only once the
 * error is known to be 0.
 */
#include "hole_lines.h"

#include <unistd.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "block_reader.h"

namespace logscan {
namespace {

constexpr int64_t kPiece = int64_t(1) << 20;

bool OnlyNul(const char* bytes, size_t size) {
    // Comparing the bytes with themselves shifted by one proves that each equals the next, so a
    // first NUL makes them all NUL. For "\0\0a" it compares "\0\0" with "\0a" and fails; a single
    // byte compares nothing and passes.
    return size == 0 || (bytes[0] == '\0' && std::memcmp(bytes, bytes + 1, size - 1) == 0);
}

// [begin, end) read in pieces: true when every byte is NUL.
bool OnlyNulIn(int fd, int64_t begin, int64_t end, ReadBuffer& piece, int& error) {
    for (int64_t at = begin; at < end; at += kPiece) {
        piece.Resize(0, 0);
        // False comes back for a failed read as well as for another byte, so callers look at
        // `error` before they trust the answer.
        if (!ReadAppend(fd, at, std::min(end, at + kPiece), piece)) return error = errno, false;
        if (!OnlyNul(piece.Data(), piece.Size())) return false;
    }
    return true;
}

// Whether every match holds a code unit that PCRE2 knows of, not NUL.
bool NeedsUnitOtherThanNul(const pcre2_code_8* code) {
    // Without compiled code nothing is known, and the caller goes on to try the finder on real
    // runs of NULs.
    if (!code) return false;
    for (const auto& [type, unit] : {std::pair{PCRE2_INFO_FIRSTCODETYPE, PCRE2_INFO_FIRSTCODEUNIT},
                                    std::pair{PCRE2_INFO_LASTCODETYPE, PCRE2_INFO_LASTCODEUNIT}}) {
        uint32_t kind = 0, value = 0;
        // Kind 1 means that PCRE2 recorded a definite code unit which a match must contain. For
        // "abc" that is 'a' at the front, so a line of NULs cannot match.
        if (pcre2_pattern_info(code, type, &kind) == 0 && kind == 1 && pcre2_pattern_info(code, unit, &value) == 0 &&
            value != 0)
            return true;
    }
    return false;
}

// Pieces grow from this size, so that a near '\n' costs a small read.
constexpr int64_t kFirstPiece = int64_t(4) << 10;

// Just past the first '\n' at or after `from` in the stretches of data (a
// hole holds none), or the file's end; `text` is given the bytes before it.
template <typename Text>
int64_t PastFirstFeed(int fd, const FileHoles& holes, int64_t from, ReadBuffer& piece, int& error, Text&& text) {
    const std::vector<FileStretch>& data = holes.Data();
    // The first stretch that ends after `from`: it either holds `from` or is the next data beyond
    // the hole `from` lies in.
    auto s = std::upper_bound(data.begin(), data.end(), from,
                              [](int64_t at, const FileStretch& stretch) { return at < stretch.end; });
    int64_t step = kFirstPiece;
    for (; s != data.end(); ++s) {
        // The step doubles after each piece, 4 KiB, 8 KiB and so on up to 1 MiB, and carries over
        // from one stretch to the next.
        for (int64_t at = std::max(s->begin, from); at < s->end; step = std::min(step * 2, kPiece)) {
            const int64_t end = std::min(s->end, at + step);
            piece.Resize(0, 0);
            if (!ReadAppend(fd, at, end, piece)) return error = errno, 0;
            const char* feed = static_cast<const char*>(std::memchr(piece.Data(), '\n', piece.Size()));
            const size_t before = feed ? size_t(feed - piece.Data()) : piece.Size();
            text(piece.Data(), before);
            // The offset is past the feed itself: a piece read at 4096 with its '\n' at index 10
            // gives 4107.
            if (feed) return at + int64_t(before) + 1;
            at = end;
        }
    }
    return holes.FileSize();
}

// Just past the last '\n' before `to` in the stretches of data, or 0;
// `text` is given the bytes after it, from the last piece back.
template <typename Text>
int64_t PastLastFeedBefore(int fd, const FileHoles& holes, int64_t to, ReadBuffer& piece, int& error, Text&& text) {
    const std::vector<FileStretch>& data = holes.Data();
    // The first stretch starting at or after `to`; the reverse walk begins with the one before it,
    // which may reach beyond `to` and is cut there.
    auto after = std::lower_bound(data.begin(), data.end(), to,
                                  [](const FileStretch& stretch, int64_t at) { return stretch.begin < at; });
    int64_t step = kFirstPiece;
    for (auto s = std::make_reverse_iterator(after); s != data.rend(); ++s) {
        for (int64_t end = std::min(s->end, to); end > s->begin; step = std::min(step * 2, kPiece)) {
            const int64_t begin = std::max(s->begin, end - step);
            piece.Resize(0, 0);
            // The 0 returned here is also a valid line start, so only `error` tells the two apart.
            if (!ReadAppend(fd, begin, end, piece)) return error = errno, 0;
            const char* feed = static_cast<const char*>(memrchr(piece.Data(), '\n', piece.Size()));
            const size_t after = feed ? size_t(feed - piece.Data()) + 1 : 0;
            text(piece.Data() + after, piece.Size() - after);
            if (feed) return begin + int64_t(after);
            end = begin;
        }
    }
    return 0;
}

// Notes that a line was reported and returns false at once, since one match settles the question.
class AnyLine final : public LineSink {
public:
    bool Line(size_t, size_t) override {
        any = true;
        return false;
    }
    bool any = false;
};

// Whether the finder takes a line of NULs of one of a few lengths.
bool MatchesRunsOfNul(LineFinder& finder) {
    // Lengths about a hole's: one byte, one block, a run longer than any repeat counts.
    for (const int64_t length : {int64_t(1), int64_t(4096), kNulRunKept}) {
        AnyLine sink;
        finder.MatchingLines(std::string(size_t(length), '\0'), sink);
        if (sink.any) return true;
    }
    return false;
}

void AppendNuls(ReadBuffer& text, int64_t count) {
    const size_t at = text.Size();
    text.Resize(at + size_t(count), at);
    std::memset(text.Data() + at, 0, size_t(count));
}

// Gives `part` the stretches of data and the holes of [begin, end) in
// order, as (from, to, data); stops when it returns false.
template <typename Part>
void EachPart(const FileHoles& holes, int64_t begin, int64_t end, Part&& part) {
    // With data at [0, 4096) and [8192, 12288), the range [100, 10000) gives (100, 4096, data),
    // (4096, 8192, hole) and (8192, 10000, data).
    const std::vector<FileStretch>& data = holes.Data();
    auto s = std::upper_bound(data.begin(), data.end(), begin,
                              [](int64_t at, const FileStretch& stretch) { return at < stretch.end; });
    int64_t at = begin;
    for (; s != data.end() && s->begin < end; ++s) {
        const int64_t from = std::max(s->begin, begin), to = std::min(s->end, end);
        if (from > at && !part(at, from, false)) return;
        if (!part(from, to, true)) return;
        at = to;
    }
    // What is left after the last stretch is a hole that runs to the end of the range.
    if (end > at) part(at, end, false);
}

// Whether the byte before `end` (after `begin`) is a '\n' of the data.
bool EndsInFeed(int fd, const FileHoles& holes, int64_t begin, int64_t end, int& error) {
    // A last byte that lies in a hole is NUL, so it is no feed and needs no read.
    if (end <= begin || holes.HoleFrom(end - 1) == end - 1) return false;
    char last = 0;
    for (;;) {
        const ssize_t got = pread(fd, &last, 1, end - 1);
        if (got == 1) return last == '\n';
        if (got < 0 && errno == EINTR) continue;
        // A read of 0 bytes means the file is now shorter than the range says, which leaves errno
        // unset; ENODATA stands for that.
        error = got < 0 ? errno : ENODATA;
        return false;
    }
}

}  // namespace

FileHoles::FileHoles(std::vector<FileStretch> data, int64_t fileSize) : data_(std::move(data)), fileSize_(fileSize) {
    // Only a single stretch from 0 to the file's end leaves no hole. An empty list for a file that
    // has bytes means that it is one hole throughout.
    any_ = fileSize > 0 && !(data_.size() == 1 && data_[0].begin == 0 && data_[0].end >= fileSize);
}

int64_t FileHoles::HoleFrom(int64_t offset) const {
    if (!any_) return INT64_MAX;
    // The stretch holding `offset`, if any: the last one starting at or before it.
    auto after = std::upper_bound(data_.begin(), data_.end(), offset,
                                  [](int64_t at, const FileStretch& s) { return at < s.begin; });
    // An offset inside a hole is its own answer. With data at [0, 4096) in a file of 8192 bytes,
    // 100 gives 4096, 5000 gives 5000 and 9000 is cut to 8192.
    if (after == data_.begin() || std::prev(after)->end <= offset) return std::min(offset, fileSize_);
    return std::min(std::prev(after)->end, fileSize_);
}

int64_t FileHoles::DataStartBefore(int64_t offset) const {
    if (!any_ || offset <= 0) return 0;
    // The byte before `offset` is looked up, because a stretch that ends at `offset` does not hold
    // `offset` itself. With data at [4096, 8192), 8192 gives 4096.
    const int64_t last = offset - 1;
    auto after = std::upper_bound(data_.begin(), data_.end(), last,
                                  [](int64_t at, const FileStretch& s) { return at < s.begin; });
    if (after == data_.begin() || std::prev(after)->end <= last) return offset;
    return std::prev(after)->begin;
}

int64_t LineEndFrom(int fd, const FileHoles& holes, int64_t offset, int& error) {
    ReadBuffer piece;
    return PastFirstFeed(fd, holes, offset, piece, error, [](const char*, size_t) {});
}

int64_t LineStartBefore(int fd, const FileHoles& holes, int64_t offset, int& error) {
    ReadBuffer piece;
    return PastLastFeedBefore(fd, holes, offset, piece, error, [](const char*, size_t) {});
}

HoleLine LineIntoHole(int fd, const FileHoles& holes, int64_t lineStart, int64_t hole) {
    HoleLine line{lineStart, 0, true, 0};
    ReadBuffer piece;
    line.onlyNul = OnlyNulIn(fd, lineStart, hole, piece, line.error);
    if (line.error) return line;
    // The search runs on even when another byte was already found, since the line's end is needed
    // in either case.
    line.end = PastFirstFeed(fd, holes, hole, piece, line.error,
                             [&line](const char* text, size_t size) { line.onlyNul = line.onlyNul && OnlyNul(text, size); });
    return line;
}

HoleLine LineOutOfHole(int fd, const FileHoles& holes, int64_t holeEnd, int64_t textEnd, int64_t lineEnd) {
    HoleLine line{0, lineEnd, true, 0};
    ReadBuffer piece;
    line.onlyNul = OnlyNulIn(fd, holeEnd, textEnd, piece, line.error);
    if (line.error) return line;
    // The text after the hole is checked already, so the walk back starts at the hole's end and
    // covers the earlier data down to the line's start.
    line.begin = PastLastFeedBefore(fd, holes, holeEnd, piece, line.error, [&line](const char* text, size_t size) {
        line.onlyNul = line.onlyNul && OnlyNul(text, size);
    });
    return line;
}

bool MayMatchNulLine(LineMatcher& matcher) {
    const Pattern& pattern = matcher.GetPattern();
    if (pattern.Engine() == LineEngine::EveryLine) return true;
    if (pattern.Engine() == LineEngine::NoLine) return false;
    if (pattern.Spec().literal) return pattern.Spec().text.find('\0') != std::string::npos;
    if (NeedsUnitOtherThanNul(pattern.Code())) return false;
    return MatchesRunsOfNul(matcher);
}

bool MayMatchNulLine(LineFinder& finder) {
    // A plain matcher goes to the overload that can inspect its pattern; other finders can only be
    // tried.
    if (auto* matcher = dynamic_cast<LineMatcher*>(&finder)) return MayMatchNulLine(*matcher);
    return MatchesRunsOfNul(finder);
}

LineThroughHoles ReadLineThroughHoles(int fd, const FileHoles& holes, int64_t begin, int64_t end, ReadBuffer& text) {
    LineThroughHoles line;
    text.Resize(0, 0);
    line.fed = EndsInFeed(fd, holes, begin, end, line.error);
    if (line.error) return line;
    const int64_t textEnd = end - line.fed;
    int64_t dataBytes = 0, kept = 0;
    // The first pass only measures, so a line too long to hold is refused before its data is read.
    // Ten bytes of data around a 1 GiB hole count as 10 + 65537 = 65547 bytes kept.
    EachPart(holes, begin, textEnd, [&](int64_t from, int64_t to, bool data) {
        dataBytes += data ? to - from : 0;
        kept += data ? to - from : std::min(to - from, kNulRunKept);
        return true;
    });
    if (dataBytes > int64_t(kLongestScannedLine)) return line.error = EFBIG, line;
    if (kept + line.fed <= int64_t(kLongestScannedLine)) {
        EachPart(holes, begin, textEnd, [&](int64_t from, int64_t to, bool data) {
            // A failed read returns false, which ends the walk with the text filled only in part.
            if (data) return ReadAppend(fd, from, to, text) || (line.error = errno, false);
            AppendNuls(text, std::min(to - from, kNulRunKept));
            return true;
        });
        line.onlyNul = OnlyNul(text.Data(), text.Size());
    } else {  // many holes: held only when NULs alone are between them
        ReadBuffer piece;
        line.onlyNul = true;
        EachPart(holes, begin, textEnd, [&](int64_t from, int64_t to, bool data) {
            // Holes pass unread; the first stretch with another byte, or a failed read, ends the
            // walk.
            return !data || (line.onlyNul = OnlyNulIn(fd, from, to, piece, line.error));
        });
        if (!line.error && !line.onlyNul) line.error = EFBIG;
        AppendNuls(text, kNulRunKept);
    }
    if (line.fed && !line.error) {
        // The feed was left out of `textEnd` to keep it out of the NUL check, so it is put back
        // here: one NUL is added and then overwritten.
        AppendNuls(text, 1);
        text.Data()[text.Size() - 1] = '\n';
    }
    return line;
}

}  // namespace logscan
