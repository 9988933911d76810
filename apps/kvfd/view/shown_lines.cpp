#include "shown_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kPiece = size_t(64) << 10;
// What one read of the rows may cost at most, however long the lines.
constexpr size_t kMostBytes = size_t(4) << 20;

class File {
public:
    explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (fd_ >= 0) ::close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool ShownLines::Read(const std::string& path, int64_t topOffset, int64_t end, int rows) {
    bytes_.clear();
    lines_.clear();
    const File file(path);
    if (file.Fd() < 0) return false;
    // The lines' starts, found as the pieces come in; the views are made at the end.
    std::vector<std::pair<size_t, size_t>> spans;
    size_t lineStart = 0, scanned = 0;
    int64_t at = topOffset;
    while (int(spans.size()) < rows && at < end && bytes_.size() < kMostBytes) {
        const size_t want = size_t(std::min<int64_t>(int64_t(kPiece), end - at));
        const size_t old = bytes_.size();
        bytes_.resize(old + want);
        const ssize_t got = ::pread(file.Fd(), bytes_.data() + old, want, off_t(at));
        if (got <= 0) {
            bytes_.resize(old);
            break;
        }
        bytes_.resize(old + size_t(got));
        at += got;
        while (int(spans.size()) < rows) {
            const void* feed = std::memchr(bytes_.data() + scanned, '\n', bytes_.size() - scanned);
            if (!feed) break;
            const size_t stop = size_t(static_cast<const char*>(feed) - bytes_.data());
            spans.emplace_back(lineStart, stop);
            lineStart = scanned = stop + 1;
        }
        scanned = bytes_.size();
    }
    if (int(spans.size()) < rows && lineStart < bytes_.size()) spans.emplace_back(lineStart, bytes_.size());
    for (const auto& [begin, stop] : spans) {
        std::string_view text(bytes_.data() + begin, stop - begin);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        lines_.push_back({topOffset + int64_t(begin), text.substr(0, kLongestShownLine)});
    }
    return true;
}
