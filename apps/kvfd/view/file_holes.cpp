/*
 * Turns the data extents found in the first `fileSize` bytes of a descriptor into the stretches a
 * FileHoles is built from.
 */
#include "file_holes.h"

#include <vector>

#include "sources/data_extents.h"

logscan::FileHoles HolesOf(int fd, int64_t fileSize) {
    std::vector<logscan::FileStretch> data;
    for (const kvfd::sources::Extent& e : kvfd::sources::DataExtents(fd, 0, uint64_t(fileSize)))
        data.push_back({int64_t(e.begin), int64_t(e.end)});
    return logscan::FileHoles(std::move(data), fileSize);
}
