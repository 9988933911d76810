// Sparse test files: lines written at chosen offsets of a file that is
// otherwise a hole, so a file of gigabytes or a terabyte costs the disk
// only what was written. The file is removed with the object.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "test_temp_path.h"

class SparseFile {
public:
    SparseFile(const std::string& name, uint64_t size) : path_(TestTempPath(name)) {
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(::ftruncate(fd_, off_t(size)), 0);
        size_ = size;
    }
    ~SparseFile() {
        ::close(fd_);
        std::remove(path_.c_str());
    }
    SparseFile(const SparseFile&) = delete;
    SparseFile& operator=(const SparseFile&) = delete;

    void Write(uint64_t at, const std::string& bytes) {
        ASSERT_EQ(::pwrite(fd_, bytes.data(), bytes.size(), off_t(at)), ssize_t(bytes.size()));
        std::erase_if(feeds_, [&](uint64_t f) { return f >= at && f < at + bytes.size(); });
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\n') feeds_.push_back(at + i);
        std::sort(feeds_.begin(), feeds_.end());
        size_ = std::max<uint64_t>(size_, at + bytes.size());
    }
    // The plain answers: where 0-based `line` starts, and which line holds `offset`.
    // (Past the last line: the size, so that a wrong answer fails the test
    // rather than the test's own reading.)
    uint64_t LineStart(uint64_t line) const {
        if (line > feeds_.size()) return size_;
        return line == 0 ? 0 : feeds_[line - 1] + 1;
    }
    uint64_t LineOf(uint64_t offset) const {
        return uint64_t(std::lower_bound(feeds_.begin(), feeds_.end(), offset) - feeds_.begin());
    }
    uint64_t Lines() const {
        const bool endsInFeed = !feeds_.empty() && feeds_.back() == size_ - 1;
        return feeds_.size() + (size_ > 0 && !endsInFeed ? 1 : 0);
    }
    uint64_t Feeds() const { return feeds_.size(); }
    uint64_t Size() const { return size_; }
    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
    uint64_t size_ = 0;
    std::vector<uint64_t> feeds_;
};

// `count` lines of `length` bytes each (the last one its line feed), numbered.
inline std::string NumberedLines(uint64_t first, size_t count, size_t length) {
    std::string all;
    all.reserve(count * length);
    for (size_t i = 0; i < count; ++i) {
        std::string line = std::to_string(first + i);
        line.resize(length - 1, '.');
        all += line + '\n';
    }
    return all;
}
