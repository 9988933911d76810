// The read floor of a load: what any line counter must do at the least, on
// a number of threads taking parts of the file in turn. The plain reader
// reads blocks with pread into aligned buffers and counts their line feeds;
// the mapped one maps the file and counts it in place (the mapping's set-up
// and tear-down timed too). A load is measured against them in the same run.
#pragma once
#include <cstddef>
#include <cstdint>

struct FloorResult {
    double seconds = 0;
    uint64_t lineFeeds = 0;
    bool ok = false;
};

FloorResult MeasureReadFloor(const char* path, unsigned threads, size_t blockBytes);
FloorResult MeasureMappedFloor(const char* path, unsigned threads);
