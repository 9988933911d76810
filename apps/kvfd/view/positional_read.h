// The viewer's own reads of the shown file, apart from the control's: at an
// offset, with no shared file position, as many bytes as exist there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Reads up to `size` bytes at `offset` into `into`; returns how many it read.
using ReadAt = std::function<size_t(int64_t offset, char* into, size_t size)>;

// One pread at a time on `fd` until `size` bytes, the end or an error.
size_t ReadAtMost(int fd, int64_t offset, char* into, size_t size);

class PositionalFile {
public:
    // Opened without blocking, so that a FIFO under the name cannot hold the window.
    explicit PositionalFile(const std::string& path);
    ~PositionalFile();
    PositionalFile(const PositionalFile&) = delete;
    PositionalFile& operator=(const PositionalFile&) = delete;

    bool Ok() const { return fd_ >= 0; }
    // Short only at the end of the file or on an error.
    size_t Read(int64_t offset, char* into, size_t size) const;
    ReadAt Reader() const {
        return [this](int64_t offset, char* into, size_t size) { return Read(offset, into, size); };
    }

private:
    int fd_;
};
