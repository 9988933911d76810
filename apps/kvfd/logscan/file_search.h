// The viewer's own searches through a file ('/', '?', n, N): the next match
// at or after an offset, or the last one before it, read in blocks that grow
// as the search goes on, so a near hit comes quickly and a far one costs the
// bytes read once (no comparison per position in either direction), and the
// holes of a sparse file not at all when the pattern cannot match in them.
#pragma once
#include <atomic>
#include <cstdint>

#include "filter_scan.h"
#include "hole_lines.h"
#include "line_matcher.h"

namespace logscan {

struct FileMatch {
    bool found = false;
    bool cancelled = false;
    int readError = 0;
    int64_t offset = 0;     // the match's first byte
    int64_t length = 0;
    int64_t lineStart = 0;  // the offset of its line
};

struct SearchPlace {
    int fd = -1;
    int64_t fileSize = 0;
    int64_t offset = 0;  // forward: from here on; backward: a match starting before here
    // The file's holes: lines of NULs through them are stepped over when
    // the pattern cannot match there. Null: every byte is read.
    const FileHoles* holes = nullptr;
};

// Progress gets the bytes read and the bytes the search may read at most.
FileMatch FindForward(LineMatcher& matcher, const SearchPlace& place, const std::atomic<bool>& cancel,
                      const ProgressReceiver& onProgress = {});
// The last of a line's matches taken left to right without overlap that
// starts before the offset; it may reach past it.
FileMatch FindBackward(LineMatcher& matcher, const SearchPlace& place, const std::atomic<bool>& cancel,
                       const ProgressReceiver& onProgress = {});

}  // namespace logscan
