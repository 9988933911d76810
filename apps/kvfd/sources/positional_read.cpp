/*
 * Repeats pread until the whole stretch is in the buffer, since one call may return fewer bytes or
 * be interrupted by a signal.
 */
#include "positional_read.h"

#include <unistd.h>

#include <cerrno>

namespace kvfd::sources {

bool ReadExactly(int fd, char* buffer, size_t count, uint64_t at) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, buffer + done, count - done, off_t(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace kvfd::sources
