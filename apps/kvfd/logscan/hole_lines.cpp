#include "hole_lines.h"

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
    return size == 0 || (bytes[0] == '\0' && std::memcmp(bytes, bytes + 1, size - 1) == 0);
}

// [begin, end) read in pieces: true when every byte is NUL.
bool OnlyNulIn(int fd, int64_t begin, int64_t end, ReadBuffer& piece, int& error) {
    for (int64_t at = begin; at < end; at += kPiece) {
        piece.Resize(0, 0);
        if (!ReadAppend(fd, at, std::min(end, at + kPiece), piece)) return error = errno, false;
        if (!OnlyNul(piece.Data(), piece.Size())) return false;
    }
    return true;
}

// Whether every match holds a code unit that PCRE2 knows of, not NUL.
bool NeedsUnitOtherThanNul(const pcre2_code_8* code) {
    if (!code) return false;
    for (const auto& [type, unit] : {std::pair{PCRE2_INFO_FIRSTCODETYPE, PCRE2_INFO_FIRSTCODEUNIT},
                                    std::pair{PCRE2_INFO_LASTCODETYPE, PCRE2_INFO_LASTCODEUNIT}}) {
        uint32_t kind = 0, value = 0;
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
    auto s = std::upper_bound(data.begin(), data.end(), from,
                              [](int64_t at, const FileStretch& stretch) { return at < stretch.end; });
    int64_t step = kFirstPiece;
    for (; s != data.end(); ++s) {
        for (int64_t at = std::max(s->begin, from); at < s->end; step = std::min(step * 2, kPiece)) {
            const int64_t end = std::min(s->end, at + step);
            piece.Resize(0, 0);
            if (!ReadAppend(fd, at, end, piece)) return error = errno, 0;
            const char* feed = static_cast<const char*>(std::memchr(piece.Data(), '\n', piece.Size()));
            const size_t before = feed ? size_t(feed - piece.Data()) : piece.Size();
            text(piece.Data(), before);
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
    auto after = std::lower_bound(data.begin(), data.end(), to,
                                  [](const FileStretch& stretch, int64_t at) { return stretch.begin < at; });
    int64_t step = kFirstPiece;
    for (auto s = std::make_reverse_iterator(after); s != data.rend(); ++s) {
        for (int64_t end = std::min(s->end, to); end > s->begin; step = std::min(step * 2, kPiece)) {
            const int64_t begin = std::max(s->begin, end - step);
            piece.Resize(0, 0);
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

}  // namespace

FileHoles::FileHoles(std::vector<FileStretch> data, int64_t fileSize) : data_(std::move(data)), fileSize_(fileSize) {
    any_ = fileSize > 0 && !(data_.size() == 1 && data_[0].begin == 0 && data_[0].end >= fileSize);
}

int64_t FileHoles::HoleFrom(int64_t offset) const {
    if (!any_) return INT64_MAX;
    // The stretch holding `offset`, if any: the last one starting at or before it.
    auto after = std::upper_bound(data_.begin(), data_.end(), offset,
                                  [](int64_t at, const FileStretch& s) { return at < s.begin; });
    if (after == data_.begin() || std::prev(after)->end <= offset) return std::min(offset, fileSize_);
    return std::min(std::prev(after)->end, fileSize_);
}

int64_t FileHoles::DataStartBefore(int64_t offset) const {
    if (!any_ || offset <= 0) return 0;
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
    line.end = PastFirstFeed(fd, holes, hole, piece, line.error,
                             [&line](const char* text, size_t size) { line.onlyNul = line.onlyNul && OnlyNul(text, size); });
    return line;
}

HoleLine LineOutOfHole(int fd, const FileHoles& holes, int64_t holeEnd, int64_t textEnd, int64_t lineEnd) {
    HoleLine line{0, lineEnd, true, 0};
    ReadBuffer piece;
    line.onlyNul = OnlyNulIn(fd, holeEnd, textEnd, piece, line.error);
    if (line.error) return line;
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
    // Lengths about a hole's: none, one block, past the largest count of a repeat.
    for (const size_t length : {size_t(1), size_t(4096), size_t(65537)})
        if (matcher.Matches(std::string(length, '\0'))) return true;
    return false;
}

}  // namespace logscan
