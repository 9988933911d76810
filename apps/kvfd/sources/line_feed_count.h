// Counting line feeds at memory speed: the loop is built for each vector
// level the CPU may have and the best one is chosen at the first call.
#pragma once
#include <cstddef>

namespace kvfd::sources {

size_t CountLineFeeds(const char* bytes, size_t count);

}  // namespace kvfd::sources
