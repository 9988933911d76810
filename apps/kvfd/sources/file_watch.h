// Watches a file for what the viewer must know: it grew, shrank, changed in
// place, was replaced by another file under its name (a log rotated) or
// removed. inotify on the file and its folder; where inotify cannot serve
// (no watches left, a network or FUSE file system) or KVFD_WATCH=poll is
// set, a timer and a look at the file.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "descriptor_wake.h"

namespace kvfd::sources {

enum FileChange : unsigned {
    kUnchanged = 0,
    kGrew = 1,
    kShrank = 2,
    kModified = 4,  // same size, written
    kReplaced = 8,  // another file has the name
    kRemoved = 16,
};

struct FileState {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
};

class FileWatch {
public:
    enum class Mode { Auto, Inotify, Polling };
    // Polling looks every `pollMs`; Auto takes inotify where it serves.
    explicit FileWatch(std::string path, Mode mode = Mode::Auto, unsigned pollMs = 250);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Readable when the file may have changed: poll it beside the window's events.
    int Fd() const { return fd_; }
    bool UsesInotify() const { return inotify_; }
    // Drains Fd() and says what became of the file since the last call
    // (FileChange bits).
    unsigned Check();
    const FileState& State() const { return state_; }
    // From now on `wake` is called (on a thread of the watch's) when Fd()
    // becomes readable: once until the next Check(), at most every `spacingMs`.
    void WakeOnNews(std::function<void()> wake, unsigned spacingMs);
    // After a look at Fd() that found it dry: the next news calls `wake` again.
    void Rearm();

private:
    bool StartInotify();
    bool StartPolling(unsigned pollMs);
    void Drain();
    void WatchFile();

    std::string path_, folder_, name_;
    int fd_ = -1;
    bool inotify_ = false;
    int fileWatch_ = -1;
    FileState state_;
    std::unique_ptr<DescriptorWake> wake_;  // stopped before fd_ closes
};

// What changed between two looks at a file.
unsigned CompareStates(const FileState& before, const FileState& now);
FileState LookAt(const std::string& path);

}  // namespace kvfd::sources
