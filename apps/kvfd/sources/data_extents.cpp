#include "data_extents.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kvfd::sources {

std::vector<Extent> DataExtents(int fd, uint64_t begin, uint64_t end) {
    std::vector<Extent> extents;
    uint64_t at = begin;
    while (at < end) {
        // Only the returned offsets are used (reads are positional), so
        // threads may share the descriptor's position.
        const off_t data = ::lseek(fd, off_t(at), SEEK_DATA);
        if (data < 0) {
            if (errno != ENXIO) extents.push_back({at, end});  // no hole support: read it all
            break;                                             // ENXIO: only a hole is left
        }
        if (uint64_t(data) >= end) break;
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        const uint64_t stop = hole < 0 ? end : std::min(end, uint64_t(hole));
        extents.push_back({uint64_t(data), stop});
        at = stop;
    }
    return extents;
}

}  // namespace kvfd::sources
