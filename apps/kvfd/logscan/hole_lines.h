// The lines of a sparse file that run through its holes. A hole reads as
// NUL bytes and holds no line feed, so a search that cannot match in a line
// of NULs alone steps over such a line without reading its hole; a line with
// any other byte in it is read whole, as in a file without holes.
#pragma once
#include <cstdint>
#include <vector>

#include "block_reader.h"
#include "line_matcher.h"

namespace logscan {

struct FileStretch {
    int64_t begin = 0, end = 0;  // [begin, end) of a file
};

// Where a file of `fileSize` bytes holds data (in order): the rest are holes.
class FileHoles {
public:
    FileHoles(std::vector<FileStretch> data, int64_t fileSize);
    bool Any() const { return any_; }
    // The first byte of a hole at or after `offset`: the file's end when
    // none is left, INT64_MAX when the file has none.
    int64_t HoleFrom(int64_t offset) const;
    // The start of the stretch of data that ends at `offset` (0 when no hole
    // is before it; `offset` itself when the byte before it is a hole's).
    int64_t DataStartBefore(int64_t offset) const;
    const std::vector<FileStretch>& Data() const { return data_; }
    int64_t FileSize() const { return fileSize_; }

private:
    std::vector<FileStretch> data_;
    int64_t fileSize_ = 0;
    bool any_ = false;
};

struct HoleLine {
    int64_t begin = 0, end = 0;  // end: just past its '\n', or the file's end
    // found from the stretches of data alone: a hole holds no '\n'
    bool onlyNul = false;        // its text holds NUL bytes alone
    int error = 0;               // errno of a failed read
};

// Just past the '\n' at or after `offset`, or the file's end.
int64_t LineEndFrom(int fd, const FileHoles& holes, int64_t offset, int& error);
// The start of the line holding `offset` (its bytes before it).
int64_t LineStartBefore(int fd, const FileHoles& holes, int64_t offset, int& error);
// The line that starts at `lineStart` and runs into the hole at `hole`.
HoleLine LineIntoHole(int fd, const FileHoles& holes, int64_t lineStart, int64_t hole);
// The line whose text [holeEnd, textEnd) starts where a hole ends, and that
// ends at `lineEnd` (past its '\n', or at the file's end).
HoleLine LineOutOfHole(int fd, const FileHoles& holes, int64_t holeEnd, int64_t textEnd, int64_t lineEnd);

// A run of NULs longer than this matches as one of this length does: it
// is past the largest count of a repeat.
constexpr int64_t kNulRunKept = 65537;

// Whether the pattern may match in a line of NUL bytes: exact for literal
// text; an expression that needs some byte other than NUL may not, and any
// other is tried on runs of NULs of a few lengths.
bool MayMatchNulLine(LineMatcher& matcher);
// The same for any finder (a combination of patterns, say): a matcher as
// above, others tried on the runs of NULs.
bool MayMatchNulLine(LineFinder& finder);

struct LineThroughHoles {
    bool onlyNul = false;  // every byte of the line but its '\n' is NUL
    bool fed = false;      // it ends in '\n' (else at `end`, the file's or the range's end)
    int error = 0;         // errno of a failed read; EFBIG when its text is too long to hold
};

// The text of the line [begin, end) that runs through holes, as a scan
// matches it (into `text`, '\n' included): its data as read and each hole
// as at most kNulRunKept NULs, so that no hole is read. EFBIG when its data
// alone is longer than kLongestScannedLine; a line of NULs alone too long
// to hold so is given as kNulRunKept NULs.
LineThroughHoles ReadLineThroughHoles(int fd, const FileHoles& holes, int64_t begin, int64_t end, ReadBuffer& text);

}  // namespace logscan
