// Kernel-private side of file windows: _lopen resolves a registered name to
// its real file and range, and the read and seek paths of a handle opened
// through one map its offsets onto the real file.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

#include "kv16/types.h"

namespace kv16::kernel {

struct WindowRange {
    off_t start = 0;
    off_t length = -1;  // -1: to the file's end
};

struct OpenTarget {
    std::string path;                   // the real file to open
    std::optional<WindowRange> window;  // set when the name was a registered window
    int fd = -1;     // a window on a descriptor: a duplicate of it, the opener's to close
    int error = 0;   // errno when that duplicate could not be made
};
OpenTarget ResolveOpenName(const char* name);

// The window's size over a real file of `fileSize` bytes.
off_t WindowSize(const WindowRange& window, off_t fileSize);

// Handles opened through a window keep a position of their own in the real
// file (a held descriptor's duplicates share one), starting at the window's start.
void AttachWindow(HFILE f, const std::optional<WindowRange>& window);
void DetachWindow(HFILE f);

// Where a read of `count` bytes at window offset `at` (negative: at the
// handle's position) goes in the real file, cut to the window's end; a
// read at a window's position moves it on (AdvancePosition).
struct MappedRead {
    off_t at;
    size_t count;
    bool advances = false;
};
MappedRead MapRead(HFILE f, size_t count, off_t at);
void AdvancePosition(HFILE f, off_t count);

// The handle's position in the real file, and setting it.
std::optional<off_t> PositionOf(HFILE f, int fd);
bool SetPosition(HFILE f, int fd, off_t at);

// The offset of the window's start in the real file (0 for a plain handle),
// and the size _llseek measures the end from (nullopt when fstat fails).
off_t WindowOrigin(HFILE f);
std::optional<off_t> EndOf(HFILE f, int fd);

}  // namespace kv16::kernel
