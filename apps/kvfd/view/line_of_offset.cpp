#include "line_of_offset.h"

#include <cstdio>
#include <cstring>
#include <vector>

int32_t LineOfOffset(const std::string& path, int64_t offset) {
    if (offset < 0) return 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;
    std::vector<char> chunk(1 << 16);
    int64_t left = offset;
    int64_t feeds = 0;
    while (left > 0) {
        const size_t want = size_t(std::min<int64_t>(left, int64_t(chunk.size())));
        const size_t got = std::fread(chunk.data(), 1, want, file);
        for (const char *p = chunk.data(), *end = p + got; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p))));
             ++p)
            ++feeds;
        left -= int64_t(got);
        if (got < want) break;
    }
    std::fclose(file);
    // Bytes still left mean the file ended or failed early.
    return left > 0 ? 0 : int32_t(feeds + 1);
}
