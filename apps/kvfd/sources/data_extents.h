// The stretches of a file that hold data: the holes of a sparse file read
// as zeros, which hold no line feed, so scans skip them.
#pragma once
#include <cstdint>
#include <vector>

namespace kvfd::sources {

struct Extent {
    uint64_t begin, end;
    bool operator==(const Extent&) const = default;
};

// The data of [begin, end) of the open file `fd`, in order; all of it when
// the file system cannot tell holes from data.
std::vector<Extent> DataExtents(int fd, uint64_t begin, uint64_t end);

}  // namespace kvfd::sources
