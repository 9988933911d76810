// The read floor of a load: what any line counter must do at the least,
// the file's 64 KB blocks read with pread into aligned buffers and their
// line feeds counted, on a number of threads taking blocks in turn. A load
// is measured against it in the same run.
#pragma once
#include <cstdint>

struct FloorResult {
    double seconds = 0;
    uint64_t lineFeeds = 0;
    bool ok = false;
};

FloorResult MeasureReadFloor(const char* path, unsigned threads);
