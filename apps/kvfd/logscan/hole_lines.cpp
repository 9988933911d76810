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

HoleLine LineIntoHole(int fd, const FileHoles& holes, int64_t lineStart, int64_t hole) {
    HoleLine line{lineStart, holes.FileSize(), true, 0};
    ReadBuffer piece;
    line.onlyNul = OnlyNulIn(fd, lineStart, hole, piece, line.error);
    if (line.error) return line;
    // On through the stretches of data after the hole (holes hold no '\n'), to the first '\n'.
    const std::vector<FileStretch>& data = holes.Data();
    auto s = std::lower_bound(data.begin(), data.end(), hole,
                              [](const FileStretch& stretch, int64_t at) { return stretch.begin < at; });
    for (; s != data.end(); ++s) {
        for (int64_t at = s->begin; at < s->end; at += kPiece) {
            piece.Resize(0, 0);
            if (!ReadAppend(fd, at, std::min(s->end, at + kPiece), piece)) return line.error = errno, line;
            const char* feed = static_cast<const char*>(std::memchr(piece.Data(), '\n', piece.Size()));
            const size_t text = feed ? size_t(feed - piece.Data()) : piece.Size();
            line.onlyNul = line.onlyNul && OnlyNul(piece.Data(), text);
            if (feed) {
                line.end = at + int64_t(text) + 1;
                return line;
            }
        }
    }
    return line;
}

HoleLine LineOutOfHole(int fd, const FileHoles& holes, int64_t holeEnd, int64_t textEnd, int64_t lineEnd) {
    HoleLine line{0, lineEnd, true, 0};
    ReadBuffer piece;
    line.onlyNul = OnlyNulIn(fd, holeEnd, textEnd, piece, line.error);
    if (line.error) return line;
    // Back through the stretches of data before the hole, to the last '\n'.
    const std::vector<FileStretch>& data = holes.Data();
    auto after = std::lower_bound(data.begin(), data.end(), holeEnd,
                                  [](const FileStretch& stretch, int64_t at) { return stretch.begin < at; });
    for (auto s = std::make_reverse_iterator(after); s != data.rend(); ++s) {
        for (int64_t end = std::min(s->end, holeEnd); end > s->begin; end -= kPiece) {
            const int64_t begin = std::max(s->begin, end - kPiece);
            piece.Resize(0, 0);
            if (!ReadAppend(fd, begin, end, piece)) return line.error = errno, line;
            const char* feed = static_cast<const char*>(memrchr(piece.Data(), '\n', piece.Size()));
            const size_t text = feed ? size_t(feed - piece.Data()) + 1 : 0;
            line.onlyNul = line.onlyNul && OnlyNul(piece.Data() + text, piece.Size() - text);
            if (feed) {
                line.begin = begin + int64_t(text);
                return line;
            }
        }
    }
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
