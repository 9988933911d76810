#include "whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kv16/file_window.h"

using kvfd::sources::ChooseWindow;
using kvfd::sources::IndexProgress;
using kvfd::sources::LineIndex;
using kvfd::sources::WindowSpan;

namespace {
// An append this small is counted before the view shows it.
constexpr uint64_t kWaitedAppend = uint64_t(4) << 20;
// A file this small is counted before it is shown.
constexpr uint64_t kWaitedCount = uint64_t(64) << 20;
}  // namespace

WholeFile::~WholeFile() { Close(); }

bool WholeFile::Open(const std::string& path) {
    Close();
    // Without blocking, so that a FIFO under the name cannot hold the window.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd < 0) return false;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    path_ = path;
    size_ = uint64_t(info.st_size);
    index_ = std::make_unique<LineIndex>(fd_);
    index_->Extend();
    if (size_ <= kWaitedCount) index_->Wait();  // a few milliseconds: numbers from the first screen
    window_ = {0, size_, true};
    return true;
}

void WholeFile::Close() {
    index_.reset();
    if (name_) UnregisterFileWindow(name_);
    name_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
    window_ = {};
}

bool WholeFile::Names(const std::string& path) const {
    struct stat info {};
    return fd_ >= 0 && path == path_ && ::stat(path.c_str(), &info) == 0 && info.st_dev == device_ &&
           info.st_ino == inode_;
}

void WholeFile::Grow() {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) return;
    size_ = uint64_t(info.st_size);
    // A run still going ends where it was asked to; the next look extends it.
    const uint64_t counted = index_->Progress().countedBytes;
    const LineIndex::Update update = index_->Extend();
    if (update == LineIndex::Update::Shrunk) {
        index_ = std::make_unique<LineIndex>(fd_);
        index_->Extend();
    } else if (update == LineIndex::Update::Started && size_ - counted <= kWaitedAppend) {
        index_->Wait();  // a follower's append: counted at once, the total never lags
    }
    if (window_.toEnd) window_.length = size_ - window_.start;
}

std::string WholeFile::ControlName() const { return name_ ? name_ : path_; }

bool WholeFile::PlaceAround(uint64_t wanted, uint64_t span, uint64_t whole) {
    if (size_ <= whole) return Place({0, size_, true});
    return Place(ChooseWindow(fd_, index_.get(), size_, wanted, span));
}

// A tail keeps its start while it grows, so that the control's lines keep
// their numbers from one reload to the next (and what was drawn of them
// stays); once it holds more than `span` it starts again in the last half.
bool WholeFile::PlaceTail(uint64_t span) {
    const bool keepsStart = window_.toEnd && window_.start <= size_ && size_ - window_.start <= span;
    if (keepsStart) return Place({window_.start, size_ - window_.start, true});
    return Place(ChooseWindow(fd_, index_.get(), size_, size_, span / 2));
}

// The whole file goes to the control under its own name; a part, under a
// registered window on the descriptor held open (the file as it was opened,
// whatever later takes its name).
bool WholeFile::Place(const WindowSpan& span) {
    if (fd_ < 0) return false;
    const bool changed = !(span == window_);
    window_ = span;
    if (!Windowed()) {
        if (name_) UnregisterFileWindow(name_);
        name_ = nullptr;
        return changed;
    }
    const int64_t length = span.toEnd ? FILE_WINDOW_TO_END : int64_t(span.length);
    if (name_) {
        MoveFileWindow(name_, int64_t(span.start), length);
    } else {
        name_ = RegisterFileWindowOnDescriptor(fd_, int64_t(span.start), length);
    }
    return changed;
}

std::optional<uint64_t> WholeFile::LineOf(uint64_t offset) const {
    if (!index_) return std::nullopt;
    return index_->LineOf(offset);
}

std::optional<uint64_t> WholeFile::LineStart(uint64_t line) const {
    if (!index_) return std::nullopt;
    return index_->LineStart(line);
}

IndexProgress WholeFile::Counting() const { return index_ ? index_->Progress() : IndexProgress{}; }

bool WholeFile::Counted() const {
    const IndexProgress p = Counting();
    return !p.running && p.countedBytes >= size_;
}
