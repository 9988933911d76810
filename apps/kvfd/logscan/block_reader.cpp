#include "block_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace logscan {
namespace {

// Appends [from, to) of the file to `out`; false (errno set) when short.
bool ReadAppend(int fd, int64_t from, int64_t to, std::string& out) {
    const size_t old = out.size();
    out.resize(old + size_t(to - from));
    for (size_t done = 0; done < size_t(to - from);) {
        const ssize_t got = pread(fd, out.data() + old + done, size_t(to - from) - done, from + int64_t(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = ENODATA;
            return false;
        }
        done += size_t(got);
    }
    return true;
}

}  // namespace

OwnedLines ReadOwnedLines(int fd, int64_t rangeBegin, int64_t rangeEnd, int64_t blockBegin, int64_t blockEnd,
                          bool leavePartialLine) {
    OwnedLines owned;
    // One byte before the block tells whether it opens on a line start.
    const int64_t readFrom = blockBegin > rangeBegin ? blockBegin - 1 : blockBegin;
    std::string& bytes = owned.bytes;
    if (!ReadAppend(fd, readFrom, blockEnd, bytes)) return owned.error = errno, owned;
    size_t first = 0;
    if (readFrom < blockBegin) {
        const void* feed = std::memchr(bytes.data(), '\n', bytes.size() - 1);
        if (!feed) {  // the block lies inside one line
            owned.bytes.clear();
            owned.offset = -1;
            return owned;
        }
        first = static_cast<const char*>(feed) - bytes.data() + 1;
    }
    // The last line that starts in the block runs on to its '\n'.
    int64_t readTo = blockEnd;
    size_t step = size_t(64) << 10;
    while (bytes.back() != '\n' && readTo < rangeEnd) {
        const size_t old = bytes.size();
        const int64_t next = std::min<int64_t>(rangeEnd, readTo + int64_t(step));
        if (!ReadAppend(fd, readTo, next, bytes)) return owned.error = errno, owned;
        readTo = next;
        step *= 2;
        if (const void* feed = std::memchr(bytes.data() + old, '\n', bytes.size() - old)) {
            bytes.resize(static_cast<const char*>(feed) - bytes.data() + 1);
            break;
        }
    }
    if (leavePartialLine && bytes.back() != '\n') {
        const void* feed = memrchr(bytes.data() + first, '\n', bytes.size() - first);
        bytes.resize(feed ? static_cast<const char*>(feed) - bytes.data() + 1 : first);
    }
    owned.start = first;
    owned.offset = readFrom + int64_t(first);
    return owned;
}

}  // namespace logscan
