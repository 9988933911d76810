// The whole file behind the control: its sparse line index, counted on
// worker threads, and the window of it the control is given (a registered
// file-window name) when the file is too large for the control or while its
// tail is followed. Offsets and lines here are the file's, not the window's.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sources/line_index.h"
#include "sources/window_choice.h"

// How much of a file too large for the control it is given at a time, how
// much of its end while following (at most; from half of it on), and the
// largest file it is given whole. The control reads all of a followed tail
// at every reload, so it holds a few screens of its lines within that (at
// least `leastTail` bytes).
struct WindowSizes {
    uint64_t view = uint64_t(512) << 20, tail = uint64_t(64) << 10;
    uint64_t whole = kvfd::sources::kLargestControlFile;
    uint64_t leastTail = uint64_t(16) << 10;
};

class WholeFile {
public:
    WholeFile() = default;
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Opens `path` and starts counting its lines; false when it cannot be
    // opened as a regular file (the control then reports why).
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // Whether `path` still names the open file.
    bool Names(const std::string& path) const;
    // Whether the open file is the one with that identity.
    bool Holds(uint64_t device, uint64_t inode) const {
        return fd_ >= 0 && uint64_t(device_) == device && uint64_t(inode_) == inode;
    }
    // Takes in what was appended: a new size, and the count goes on from where it was.
    void Grow();

    uint64_t Size() const { return size_; }
    const kvfd::sources::WindowSpan& Window() const { return window_; }
    // The control holds only part of the file.
    bool Windowed() const { return window_.start != 0 || window_.start + window_.length < size_; }
    // What the control opens: the path itself for the whole file, else the window's name.
    std::string ControlName() const;

    // Places the window for a view at `wanted` (`span` bytes at most, the
    // whole file when it has `whole` bytes at most); true when the window changed.
    bool PlaceAround(uint64_t wanted, uint64_t span, uint64_t whole = kvfd::sources::kLargestControlFile);
    // The file's end from a line start, growing with the file: at most
    // `span` bytes, at least half of that (or the whole file) once re-anchored.
    bool PlaceTail(uint64_t span);

    // 0-based lines of the whole file; nullopt past the counted part.
    std::optional<uint64_t> LineOf(uint64_t offset) const;
    std::optional<uint64_t> LineStart(uint64_t line) const;
    kvfd::sources::IndexProgress Counting() const;
    bool Counted() const;

private:
    bool Place(const kvfd::sources::WindowSpan& span);

    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::string path_;
    uint64_t size_ = 0;
    std::unique_ptr<kvfd::sources::LineIndex> index_;
    kvfd::sources::WindowSpan window_;
    const char* name_ = nullptr;  // the registered window, once there is one
};
