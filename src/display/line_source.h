// Where the bytes of a visible line come from: the ReadBuffer when the last
// fill read them, otherwise the file itself, read for the purpose.
#pragma once
#include "control/control_record.h"
#include "kv16/guards.h"
#include "kv16/kernel.h"
#include "kv16/types.h"
#include "kv16/vbapi.h"

// True when the ReadBuffer was not filled from the top line.
bool ReadBufferStale(const ControlRecord& record);

struct ByteRun {
    const char* bytes;
    LONG length;
};

// Serves byte ranges of the control's file for one paint. Ranges that the
// last fill of the ReadBuffer holds are served from it; others are read from
// the file (seek, then read) into a block of its own, released at the end.
class LineBytes {
public:
    explicit LineBytes(HCTL control);
    LineBytes(const LineBytes&) = delete;
    LineBytes& operator=(const LineBytes&) = delete;

    // Bytes from..to (exclusive); shorter when the file ends early, empty
    // when nothing can be had.
    ByteRun Read(LONG from, LONG to);
    // True when the ReadBuffer holds all of from..to.
    bool Buffered(LONG from, LONG to) const;

private:
    bool Reserve(DWORD bytes);

    HFILE file_ = HFILE_ERROR;
    const char* buffered_ = nullptr;  // ReadBuffer contents ...
    LONG bufferedFrom_ = 0;           // ... starting at this file offset
    LONG bufferedCount_ = 0;          // ... as many bytes as the fill read
    kv16::LockedBlock block_;
    DWORD blockSize_ = 0;
};
