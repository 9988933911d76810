/*
 * Keeps the last state seen of a path and tells what changed by comparing it with a fresh look.
 * The descriptor, inotify's or a periodic timer's, says only when to look, so both ways share
 * Check() and differ just in how they start.
 */
#include "file_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace kvfd::sources {
namespace {

// File systems whose changes made elsewhere inotify never hears of.
bool InotifyIsBlind(const std::string& folder) {
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x65735546:  // FUSE
        case 0x01021997:  // 9P
            return true;
        default:
            return false;
    }
}

bool PollingForced() {
    const char* watch = std::getenv("KVFD_WATCH");
    return watch && std::strcmp(watch, "poll") == 0;
}

constexpr uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

}  // namespace

// Any failure of stat, not only a missing file, gives a state that does not exist.
FileState LookAt(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return {true, info.st_dev, info.st_ino, uint64_t(info.st_size),
            int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// Gives one change, the first that applies. A file going from 100 to 150 bytes is kGrew although
// its time changed too; another inode is kReplaced whatever its size, and so is a file that
// appears where none was.
unsigned CompareStates(const FileState& before, const FileState& now) {
    if (!now.exists) return before.exists ? kRemoved : kUnchanged;
    if (!before.exists || now.device != before.device || now.inode != before.inode) return kReplaced;
    if (now.size > before.size) return kGrew;
    if (now.size < before.size) return kShrank;
    return now.modifiedNs != before.modifiedNs ? kModified : kUnchanged;
}

FileWatch::FileWatch(std::string path, Mode mode, unsigned pollMs) : path_(std::move(path)) {
    const size_t slash = path_.rfind('/');
    // "/var/log/a.txt" gives "/var/log", "/a.txt" gives "/" and "a.txt" gives ".".
    folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
    name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    // Taken before the watch starts, so that a change in between still shows in the next Check().
    state_ = LookAt(path_);
    // An explicit mode skips the environment and file system tests, but inotify that fails to
    // start falls back to the timer in either case.
    const bool tryInotify =
        mode == Mode::Inotify || (mode == Mode::Auto && !PollingForced() && !InotifyIsBlind(folder_));
    if (!(tryInotify && StartInotify())) StartPolling(pollMs);
}

FileWatch::~FileWatch() {
    wake_.reset();
    if (fd_ >= 0) ::close(fd_);
}

bool FileWatch::StartInotify() {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    if (::inotify_add_watch(fd_, folder_.c_str(), kFolderEvents) < 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    inotify_ = true;
    // This watch may fail, as when the file does not exist yet; only the folder's is required.
    WatchFile();
    return true;
}

void FileWatch::WatchFile() {
    if (fileWatch_ >= 0) ::inotify_rm_watch(fd_, fileWatch_);
    // The folder's events tell of a file that appears later.
    fileWatch_ = ::inotify_add_watch(fd_, path_.c_str(), kFileEvents);
}

bool FileWatch::StartPolling(unsigned pollMs) {
    fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) return false;
    // 1500 ms becomes 1 s and 500000000 ns. pollMs must be above 0, since an all-zero time disarms
    // the timer.
    const timespec every{time_t(pollMs / 1000), long(pollMs % 1000) * 1000000};
    const itimerspec timer{every, every};
    return ::timerfd_settime(fd_, 0, &timer, nullptr) == 0;
}

// The descriptor is non-blocking, so the loop ends once nothing is left to read.
void FileWatch::Drain() {
    alignas(inotify_event) char events[4096];
    while (::read(fd_, events, sizeof events) > 0) {
        // Only that something happened matters: the file is looked at after.
    }
}

// Drained before the look: news that comes after the drain leaves the descriptor readable and
// leads to another check, while draining last could swallow a change not yet seen.
unsigned FileWatch::Check() {
    if (fd_ >= 0) Drain();
    const FileState now = LookAt(path_);
    const unsigned change = CompareStates(state_, now);
    // A new file under the name is watched in the old one's place.
    if (inotify_ && (change & kReplaced)) WatchFile();
    state_ = now;
    Rearm();
    return change;
}

void FileWatch::WakeOnNews(std::function<void()> wake, unsigned spacingMs) {
    // Ends the earlier wake and joins its thread, so this must not be called from within the
    // callback.
    wake_.reset();
    if (fd_ >= 0) wake_ = std::make_unique<DescriptorWake>(fd_, std::move(wake), spacingMs);
}

void FileWatch::Rearm() {
    if (wake_) wake_->Rearm();
}

}  // namespace kvfd::sources
