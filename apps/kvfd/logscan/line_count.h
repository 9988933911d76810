// Counting line feeds at memory speed, for the line numbers of matches.
#pragma once
#include <cstddef>
#include <cstdint>

namespace logscan {

// How many '\n' bytes [data, data + size) holds.
int64_t CountLineFeeds(const char* data, size_t size);

}  // namespace logscan
