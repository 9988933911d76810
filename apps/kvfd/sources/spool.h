// A spool: a file the viewer owns, for what arrives from a pipe or comes out
// of a decompressor. It has no name in any folder (O_TMPFILE in $TMPDIR or
// /tmp, readable by the user alone), so it is gone when the process ends;
// the platform opens it by its /proc/self/fd name.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "text_stage.h"

namespace kvfd::sources {

class Spool {
public:
    // A new empty spool in `folder` (null: $TMPDIR, else /tmp); null with a
    // reason when none can be made.
    static std::unique_ptr<Spool> Create(std::string* error, const char* folder = nullptr);
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    int Fd() const { return fd_; }  // read and write
    // The name that opens it for reading while the spool lives.
    std::string Name() const;

private:
    explicit Spool(int fd) : fd_(fd) {}
    int fd_;
};

// Never fill the disk: writing stops when the file system's free space
// would fall under max(floorBytes, fraction of its size).
struct DiskMargin {
    uint64_t floorBytes = uint64_t(1) << 30;
    double fraction = 0.05;
};

// Appends to a spool while the disk keeps its margin, through a stage that
// changes the text on its way in where one is given.
class SpoolWriter {
public:
    SpoolWriter(int fd, DiskMargin margin, std::unique_ptr<TextStage> stage = nullptr)
        : fd_(fd), margin_(margin), stage_(std::move(stage)) {}
    // False (nothing more is written) when the margin would be crossed or a
    // write fails; Message() then says why.
    bool Append(const void* bytes, size_t count);
    // The input has ended: what the stage still holds is written.
    bool EndOfInput();
    uint64_t Written() const { return written_; }
    const std::string& Message() const { return message_; }
    // Why the stage cannot work ("" when it can, or there is none).
    std::string StageProblem() const { return stage_ ? stage_->Problem() : std::string(); }

private:
    bool KeepsMargin(size_t count);
    bool Write(const char* bytes, size_t count);

    int fd_;
    DiskMargin margin_;
    uint64_t written_ = 0;
    uint64_t roomKnown_ = 0;  // bytes that may be written before the margin is looked at again
    std::string message_;
    std::unique_ptr<TextStage> stage_;
    std::string staged_;  // what the stage made of the last piece
};

}  // namespace kvfd::sources
