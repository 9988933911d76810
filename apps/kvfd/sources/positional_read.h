// Reading a stretch of a file by offset, so that threads may share one
// descriptor.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kvfd::sources {

// Reads [at, at + count) whole; false on an error or when the file ends first.
bool ReadExactly(int fd, char* buffer, size_t count, uint64_t at);

}  // namespace kvfd::sources
