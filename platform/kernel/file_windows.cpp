// File windows: registered names standing for a byte range of a real file,
// and the offset mapping of the handles opened through them.
#include "file_windows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <vector>

#include "kv16/file_window.h"

namespace kv16::kernel {
namespace {

struct Registered {
    std::string path;
    WindowRange range;
    int fd = -1;  // the platform's own descriptor, for a window on one
};

struct Registry {
    std::mutex lock;
    std::map<std::string, Registered> names;  // node keys stay put: their text is handed out
    unsigned long long serial = 0;
    // Multiplying by 0x100000001 copies the first 32-bit random value into both halves; the XOR
    // then mixes a second value into the low half only.
    unsigned long long token = std::random_device{}() * 0x100000001ULL ^ std::random_device{}();
};

Registry& Names() {
    static Registry& registry = *new Registry;  // never destroyed: a file may be opened at exit
    return registry;
}

struct HandleWindow {
    WindowRange range;
    off_t position;  // in the real file
};

// Index is the HFILE; read by a load's worker threads while the opener waits.
std::vector<std::optional<HandleWindow>>& HandleWindows() {
    static auto& windows = *new std::vector<std::optional<HandleWindow>>;
    return windows;
}

// The pointer goes into the vector, so it holds only until AttachWindow grows it.
HandleWindow* WindowOfHandle(HFILE f) {
    auto& windows = HandleWindows();
    if (f <= 0 || size_t(f) >= windows.size() || !windows[size_t(f)]) return nullptr;
    return &*windows[size_t(f)];
}

// FILE_WINDOW_TO_END is the only negative length let through, which is why later code can test
// `length < 0` for an open-ended window.
std::optional<WindowRange> CheckedRange(int64_t start, int64_t length) {
    if (start < 0 || (length < 0 && length != FILE_WINDOW_TO_END)) return std::nullopt;
    return WindowRange{off_t(start), off_t(length)};
}

// A name no file is likely to have, and which the process's token makes
// unguessable from outside.
std::string NewName(Registry& registry) {
    char text[64];
    std::snprintf(text, sizeof text, "kv16-window:%llu:%016llx", ++registry.serial, registry.token);
    return text;
}

}  // namespace

// A name that is not registered comes back as the path itself. The descriptor is duplicated under
// the lock, so UnregisterFileWindow cannot close it between the lookup and the duplication.
OpenTarget ResolveOpenName(const char* name) {
    Registry& registry = Names();
    std::lock_guard hold(registry.lock);
    const auto found = registry.names.find(name);
    if (found == registry.names.end()) return {name, std::nullopt};
    OpenTarget target{found->second.path, found->second.range};
    if (found->second.fd >= 0 && (target.fd = ::fcntl(found->second.fd, F_DUPFD_CLOEXEC, 0)) < 0) target.error = errno;
    return target;
}

// A window at 40 of length 80 over a 100-byte file has size 60; one starting at 150 has size 0.
off_t WindowSize(const WindowRange& window, off_t fileSize) {
    const off_t rest = std::max<off_t>(0, fileSize - window.start);
    return window.length < 0 ? rest : std::min(rest, window.length);
}

void AttachWindow(HFILE f, const std::optional<WindowRange>& window) {
    auto& windows = HandleWindows();
    if (windows.size() <= size_t(f)) windows.resize(size_t(f) + 1);
    // Handle numbers are reused, so an earlier window is cleared even when the new file is a plain
    // one.
    windows[size_t(f)].reset();
    if (window) windows[size_t(f)] = HandleWindow{*window, window->start};
}

void DetachWindow(HFILE f) {
    auto& windows = HandleWindows();
    if (f > 0 && size_t(f) < windows.size()) windows[size_t(f)].reset();
}

// With a window at 100 of length 50, a read of 40 bytes at offset 30 maps to real offset 130 and
// is cut to 20. A plain handle keeps a negative `at`, so the read uses the descriptor's position;
// a window always yields a real offset, leaving that position untouched.
MappedRead MapRead(HFILE f, size_t count, off_t at) {
    const HandleWindow* window = WindowOfHandle(f);
    if (!window) return {at, count};
    const off_t realAt = at < 0 ? window->position : window->range.start + at;
    if (window->range.length < 0) return {realAt, count, at < 0};
    // A seek may put the position past the window's end; without the clamp the negative remainder
    // would become a huge size_t.
    const off_t left = std::max<off_t>(0, window->range.start + window->range.length - realAt);
    return {realAt, size_t(std::min<off_t>(off_t(count), left)), at < 0};
}

// Does nothing for a plain handle, whose position the system read has already moved.
void AdvancePosition(HFILE f, off_t count) {
    if (HandleWindow* window = WindowOfHandle(f)) window->position += count;
}

std::optional<off_t> PositionOf(HFILE f, int fd) {
    if (const HandleWindow* window = WindowOfHandle(f)) return window->position;
    const off_t here = ::lseek(fd, 0, SEEK_CUR);
    return here < 0 ? std::nullopt : std::optional<off_t>(here);
}

bool SetPosition(HFILE f, int fd, off_t at) {
    if (HandleWindow* window = WindowOfHandle(f)) {
        window->position = at;
        return true;
    }
    return ::lseek(fd, at, SEEK_SET) == at;
}

off_t WindowOrigin(HFILE f) {
    const HandleWindow* window = WindowOfHandle(f);
    return window ? window->range.start : 0;
}

// Both results count from WindowOrigin. For a plain handle the seek moves the file position, so a
// caller that needs the old one must fetch it with PositionOf first; the window branch moves
// nothing.
std::optional<off_t> EndOf(HFILE f, int fd) {
    const HandleWindow* window = WindowOfHandle(f);
    if (!window) {
        const off_t end = ::lseek(fd, 0, SEEK_END);
        return end < 0 ? std::nullopt : std::optional<off_t>(end);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return WindowSize(window->range, info.st_size);
}

}  // namespace kv16::kernel

using kv16::kernel::Names;
using kv16::kernel::Registry;

namespace {

// The returned text is the map's own key, valid until UnregisterFileWindow erases the entry. The
// serial advances under the lock, so no two registrations get the same name.
const char* Register(kv16::kernel::Registered window) {
    Registry& registry = Names();
    std::lock_guard hold(registry.lock);
    const auto placed = registry.names.emplace(kv16::kernel::NewName(registry), std::move(window));
    return placed.first->first.c_str();
}

}  // namespace

// The path is not opened here, so a missing file shows only when the name is opened.
const char* RegisterFileWindow(const char* path, int64_t start, int64_t length) {
    const auto range = kv16::kernel::CheckedRange(start, length);
    if (!path || !*path || !range) return nullptr;
    return Register({path, *range});
}

const char* RegisterFileWindowOnDescriptor(int fd, int64_t start, int64_t length) {
    const auto range = kv16::kernel::CheckedRange(start, length);
    struct stat info {};
    if (!range || fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    // The registry keeps its own duplicate, so the caller may close `fd` once this returns.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return nullptr;
    return Register({"", *range, own});
}

// Affects later opens only: a handle already open works on the copy of the range that AttachWindow
// stored.
BOOL MoveFileWindow(const char* name, int64_t start, int64_t length) {
    const auto range = kv16::kernel::CheckedRange(start, length);
    if (!name || !range) return FALSE16;
    Registry& registry = Names();
    std::lock_guard hold(registry.lock);
    const auto found = registry.names.find(name);
    if (found == registry.names.end()) return FALSE16;
    found->second.range = *range;
    return TRUE16;
}

// Handles opened through the name keep working, since each has its own duplicate or opened file
// and a copied range. The name's text dies with the entry.
BOOL UnregisterFileWindow(const char* name) {
    if (!name) return FALSE16;
    Registry& registry = Names();
    std::lock_guard hold(registry.lock);
    const auto found = registry.names.find(name);
    if (found == registry.names.end()) return FALSE16;
    if (found->second.fd >= 0) ::close(found->second.fd);
    registry.names.erase(found);
    return TRUE16;
}

size_t RegisteredFileWindows() {
    Registry& registry = Names();
    std::lock_guard hold(registry.lock);
    return registry.names.size();
}
