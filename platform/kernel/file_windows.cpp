// File windows: registered names standing for a byte range of a real file,
// and the offset mapping of the handles opened through them.
#include "file_windows.h"

#include <sys/stat.h>
#include <unistd.h>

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
};

struct Registry {
    std::mutex lock;
    std::map<std::string, Registered> names;  // node keys stay put: their text is handed out
    unsigned long long serial = 0;
    unsigned long long token = std::random_device{}() * 0x100000001ULL ^ std::random_device{}();
};

Registry& Names() {
    static Registry& registry = *new Registry;  // never destroyed: a file may be opened at exit
    return registry;
}

// Index is the HFILE; read by a load's worker threads while the opener waits.
std::vector<std::optional<WindowRange>>& HandleWindows() {
    static auto& windows = *new std::vector<std::optional<WindowRange>>;
    return windows;
}

const WindowRange* WindowOfHandle(HFILE f) {
    const auto& windows = HandleWindows();
    if (f <= 0 || size_t(f) >= windows.size() || !windows[size_t(f)]) return nullptr;
    return &*windows[size_t(f)];
}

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

OpenTarget ResolveOpenName(const char* name) {
    Registry& registry = Names();
    std::lock_guard hold(registry.lock);
    const auto found = registry.names.find(name);
    if (found == registry.names.end()) return {name, std::nullopt};
    return {found->second.path, found->second.range};
}

off_t WindowSize(const WindowRange& window, off_t fileSize) {
    const off_t rest = std::max<off_t>(0, fileSize - window.start);
    return window.length < 0 ? rest : std::min(rest, window.length);
}

bool AttachWindow(HFILE f, int fd, const std::optional<WindowRange>& window) {
    auto& windows = HandleWindows();
    if (windows.size() <= size_t(f)) windows.resize(size_t(f) + 1);
    windows[size_t(f)] = window;
    return !window || ::lseek(fd, window->start, SEEK_SET) == window->start;
}

void DetachWindow(HFILE f) {
    auto& windows = HandleWindows();
    if (f > 0 && size_t(f) < windows.size()) windows[size_t(f)].reset();
}

std::optional<MappedRead> MapRead(HFILE f, int fd, size_t count, off_t at) {
    const WindowRange* window = WindowOfHandle(f);
    if (!window) return MappedRead{at, count};
    const off_t realAt = at < 0 ? -1 : window->start + at;
    if (window->length < 0) return MappedRead{realAt, count};
    const off_t from = at < 0 ? ::lseek(fd, 0, SEEK_CUR) : realAt;
    if (from < 0) return std::nullopt;
    const off_t left = std::max<off_t>(0, window->start + window->length - from);
    return MappedRead{realAt, size_t(std::min<off_t>(off_t(count), left))};
}

off_t WindowOrigin(HFILE f) {
    const WindowRange* window = WindowOfHandle(f);
    return window ? window->start : 0;
}

std::optional<off_t> EndOf(HFILE f, int fd) {
    const WindowRange* window = WindowOfHandle(f);
    if (!window) {
        const off_t end = ::lseek(fd, 0, SEEK_END);
        return end < 0 ? std::nullopt : std::optional<off_t>(end);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return WindowSize(*window, info.st_size);
}

}  // namespace kv16::kernel

using kv16::kernel::Names;
using kv16::kernel::Registry;

const char* RegisterFileWindow(const char* path, int64_t start, int64_t length) {
    const auto range = kv16::kernel::CheckedRange(start, length);
    if (!path || !*path || !range) return nullptr;
    Registry& registry = Names();
    std::lock_guard hold(registry.lock);
    const auto placed = registry.names.emplace(kv16::kernel::NewName(registry), kv16::kernel::Registered{path, *range});
    return placed.first->first.c_str();
}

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

BOOL UnregisterFileWindow(const char* name) {
    if (!name) return FALSE16;
    Registry& registry = Names();
    std::lock_guard hold(registry.lock);
    return registry.names.erase(name) == 1 ? TRUE16 : FALSE16;
}

size_t RegisteredFileWindows() {
    Registry& registry = Names();
    std::lock_guard hold(registry.lock);
    return registry.names.size();
}
