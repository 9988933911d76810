// Reads the lines that start inside one block of a file range: the bytes
// from the first line start in the block to the end of the last line that
// starts in it, however far past the block that line reaches.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

namespace logscan {

// A reader's buffer (or a block's rows), kept from block to block so that
// filling it costs one copy and no fresh pages.
class ReadBuffer {
public:
    ReadBuffer() = default;
    ReadBuffer(ReadBuffer&& other) noexcept { *this = std::move(other); }
    ReadBuffer& operator=(ReadBuffer&& other) noexcept {
        data_ = std::move(other.data_);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    char* Data() { return data_.get(); }
    size_t Size() const { return size_; }
    std::span<char> Span() { return {data_.get(), size_}; }
    // Room for `size` bytes, keeping the first `keep`.
    void Resize(size_t size, size_t keep);

private:
    std::unique_ptr<char[]> data_;
    size_t capacity_ = 0;
    size_t size_ = 0;
};

// Appends [from, to) of the file to the buffer; false (errno set) when it came up short.
bool ReadAppend(int fd, int64_t from, int64_t to, ReadBuffer& buffer);

struct OwnedLines {
    std::string_view lines;  // whole lines; the last lacks '\n' only at the range's end
    int64_t offset = 0;      // file offset of the first; -1 when no line starts in the block
    int error = 0;
};

// A line is matched whole in memory: one longer than this (a hole of a
// sparse file reads as a line of NULs) ends a scan with EFBIG instead.
constexpr size_t kLongestScannedLine = size_t(64) << 20;

// The lines starting in [blockBegin, blockEnd), a block of [rangeBegin,
// rangeEnd) whose rangeBegin is a line start, read into `buffer`. With
// `leavePartialLine` a last line of the range without '\n' is left out.
OwnedLines ReadOwnedLines(int fd, int64_t rangeBegin, int64_t rangeEnd, int64_t blockBegin, int64_t blockEnd,
                          bool leavePartialLine, ReadBuffer& buffer);

}  // namespace logscan
