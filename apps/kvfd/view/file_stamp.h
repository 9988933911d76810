// What the viewer knows of the file it shows, to notice when the file grows,
// shrinks or is replaced while it is open (the control indexes a file once per
// load and is not told).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct FileStamp {
    bool exists = false;
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    std::string tail;  // the last bytes before `size` (at most kStampTailBytes)
};

constexpr int64_t kStampTailBytes = 64;

enum class FileChange {
    None,
    Grown,      // bytes were added after the old end, the rest unchanged
    Rewritten,  // same file, but its bytes before the old end changed
    Shrunk,     // truncated
    Replaced,   // another file under the name (rotation, an editor's save)
    Gone,       // no file under the name now
    Appeared,   // a file under the name that was missing at load
};

// The file's identity, size and time; `tail` is left empty.
FileStamp StatFile(const std::string& path);
// The bytes of the file from end - kStampTailBytes (or 0) up to `end`, as far
// as they exist; empty when unreadable.
std::string ReadTail(const std::string& path, int64_t end);
// The same from a descriptor the caller holds open on the file.
std::string ReadTailAt(int fd, int64_t end);
// What happened to the file between `before` and `now`. `nowBeforeOldEnd` is
// ReadTail(path, before.size) taken with `now`; it tells an append from a
// rewrite that left the file longer.
FileChange CompareStamps(const FileStamp& before, const FileStamp& now, std::string_view nowBeforeOldEnd);
