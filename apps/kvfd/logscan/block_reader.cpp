/*
 * Splits a file range into blocks without losing or repeating a line: each line belongs to the
 * block in which it starts. ReadOwnedLines reads a block, skips the tail of a line begun earlier
 * and reads on until its own last line ends. ReadAppend does the reading and ReadBuffer keeps the
 * bytes, which the returned view points into, so the next use of the buffer invalidates it.
 */
#include "block_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace logscan {
bool ReadAppend(int fd, int64_t from, int64_t to, ReadBuffer& buffer) {
    const size_t old = buffer.Size();
    const size_t size = size_t(to - from);
    buffer.Resize(old + size, old);
    for (size_t done = 0; done < size;) {
        const ssize_t got = pread(fd, buffer.Data() + old + done, size - done, from + int64_t(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // End of file sets no errno, so one is supplied; callers copy errno as their error.
            if (got == 0) errno = ENODATA;
            return false;
        }
        done += size_t(got);
    }
    return true;
}

void ReadBuffer::Resize(size_t size, size_t keep) {
    if (size > capacity_) {
        // Growth at least doubles: from 100 bytes, a request for 120 allocates 200. Shrinking
        // keeps the allocation.
        const size_t capacity = std::max(size, capacity_ * 2);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        if (data_ && keep > 0) std::memcpy(grown.get(), data_.get(), std::min(keep, size_));
        data_ = std::move(grown);
        capacity_ = capacity;
    }
    size_ = size;
}

OwnedLines ReadOwnedLines(int fd, int64_t rangeBegin, int64_t rangeEnd, int64_t blockBegin, int64_t blockEnd,
                          bool leavePartialLine, ReadBuffer& buffer) {
    OwnedLines owned;
    // One byte before the block tells whether it opens on a line start.
    const int64_t readFrom = blockBegin > rangeBegin ? blockBegin - 1 : blockBegin;
    buffer.Resize(0, 0);
    if (!ReadAppend(fd, readFrom, blockEnd, buffer)) return owned.error = errno, owned;
    size_t first = 0;
    if (readFrom < blockBegin) {
        // The last byte is left out of the search. For block [10, 20) bytes 9 to 18 are searched:
        // a '\n' at 9 makes 10 a line start, while one at 19 starts a line at 20, in the next
        // block.
        const void* feed = std::memchr(buffer.Data(), '\n', buffer.Size() - 1);
        if (!feed) return owned.offset = -1, owned;  // the block lies inside one line
        first = static_cast<const char*>(feed) - buffer.Data() + 1;
    }
    // The last line that starts in the block runs on to its '\n'.
    int64_t readTo = blockEnd;
    size_t size = buffer.Size();
    // Steps double from 64 KB, so a long line takes few reads. The block must not be empty, as
    // size - 1 is read.
    for (size_t step = size_t(64) << 10; buffer.Data()[size - 1] != '\n' && readTo < rangeEnd; step *= 2) {
        const int64_t next = std::min<int64_t>(rangeEnd, readTo + int64_t(step));
        // Checked before reading, so an overlong line never fills memory.
        if (size_t(next - readFrom) - first > kLongestScannedLine + (size_t(blockEnd - blockBegin)))
            return owned.error = EFBIG, owned;
        if (!ReadAppend(fd, readTo, next, buffer)) return owned.error = errno, owned;
        readTo = next;
        if (const void* feed = std::memchr(buffer.Data() + size, '\n', buffer.Size() - size)) {
            size = static_cast<const char*>(feed) - buffer.Data() + 1;
            break;
        }
        size = buffer.Size();
    }
    if (leavePartialLine && buffer.Data()[size - 1] != '\n') {
        // Without any '\n' the result is empty, but its offset still marks where the partial line
        // starts.
        const void* feed = memrchr(buffer.Data() + first, '\n', size - first);
        size = feed ? static_cast<const char*>(feed) - buffer.Data() + 1 : first;
    }
    owned.lines = std::string_view(buffer.Data() + first, size - first);
    owned.offset = readFrom + int64_t(first);
    return owned;
}

}  // namespace logscan
