/*
 * Reads a file at given offsets with pread, looping because one call may return fewer bytes than
 * asked. A failed open leaves fd_ negative, and every read then returns 0 bytes.
 */
#include "positional_read.h"

#include <fcntl.h>
#include <unistd.h>

PositionalFile::PositionalFile(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}

PositionalFile::~PositionalFile() {
    if (fd_ >= 0) ::close(fd_);
}

size_t ReadAtMost(int fd, int64_t offset, char* into, size_t size) {
    size_t got = 0;
    while (fd >= 0 && got < size) {
        const ssize_t n = ::pread(fd, into + got, size - got, off_t(offset) + off_t(got));
        if (n <= 0) break;
        got += size_t(n);
    }
    return got;
}

size_t PositionalFile::Read(int64_t offset, char* into, size_t size) const { return ReadAtMost(fd_, offset, into, size); }
