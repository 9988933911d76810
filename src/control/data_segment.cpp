/*
 * Holds one fixed, zeroed global block that stands in for a 16-bit data segment, and appends table
 * data to it. CreateDataSegment has to succeed before a SegmentWriter is used, because every write
 * turns its offset into a native address through the segment's selector. All the Put calls and
 * Reserve go through PutBytes, which checks the room left and moves the position forward. The
 * offsets they return serve as near pointers, which DataFar turns into far pointers for outside
 * readers.
 */
#include "control/data_segment.h"

#include <cstdlib>
#include <cstring>

#include "kv16/kernel.h"

namespace {
HGLOBAL segmentHandle = 0;
FARPTR segmentBase = 0;
}  // namespace

namespace {
// The segment lives as long as the module: released when the module is
// unloaded or the program exits, so that a leak checker sees only blocks
// that nobody frees.
void ReleaseDataSegment() {
    // The handle doubles as the flag for an existing segment; it is cleared below so that a second
    // call does nothing.
    if (!segmentHandle) return;
    GlobalUnlock(segmentHandle);
    GlobalFree(segmentHandle);
    segmentHandle = 0;
    segmentBase = 0;
}
}  // namespace

bool CreateDataSegment() {
    if (segmentHandle) return true;
    segmentHandle = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, kDataSegmentBytes);
    if (!segmentHandle) return false;
    // Registered only after a successful allocation, and the early return above keeps it from
    // being registered again.
    std::atexit(&ReleaseDataSegment);
    segmentBase = GlobalLock(segmentHandle);
    return segmentBase != 0;
}

WORD DataSegmentSelector() { return SELECTOROF(segmentBase); }

// Offset 0 means null, so a piece written at the very start of the segment could not be reached
// through this function.
FARPTR DataFar(WORD nearPointer) {
    return nearPointer == 0 ? 0 : MAKEFARPTR(DataSegmentSelector(), nearPointer);
}

BYTE* DataNative(WORD nearPointer) {
    return static_cast<BYTE*>(FarToNative(MAKEFARPTR(DataSegmentSelector(), nearPointer)));
}

WORD SegmentWriter::PutBytes(const void* bytes, WORD count) {
    const WORD at = next_;
    // The sum is taken in 32 bits: 0x1FF0 + 0xFFFF is 0x11FEF, while 16 bits would wrap to 0x1FEF
    // and seem to fit. Ending exactly at 0x2000 is allowed. Overflow is sticky: later pieces are
    // dropped too, so a builder can check Overflowed once at the end.
    if (overflowed_ || DWORD(at) + count > kDataSegmentBytes) {
        overflowed_ = true;
        return at;
    }
    BYTE* place = DataNative(at);
    if (!place) {
        overflowed_ = true;
        return at;
    }
    // A null source asks for zeros, which is how Reserve works.
    if (bytes) std::memcpy(place, bytes, count);
    else std::memset(place, 0, count);
    next_ = WORD(at + count);
    return at;
}

WORD SegmentWriter::Put8(BYTE v) { return PutBytes(&v, 1); }

WORD SegmentWriter::Put16(WORD v) {
    const BYTE b[2] = {BYTE(v), BYTE(v >> 8)};
    return PutBytes(b, 2);
}

WORD SegmentWriter::Put32(DWORD v) {
    const BYTE b[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    return PutBytes(b, 4);
}

WORD SegmentWriter::PutString(std::string_view text) {
    const WORD at = PutBytes(text.data(), WORD(text.size()));
    Put8(0);
    return at;
}

WORD SegmentWriter::Reserve(WORD count) { return PutBytes(nullptr, count); }

// Leaves the append position and the overflow flag alone; a value that would cross the end of the
// segment is silently dropped.
void SegmentWriter::Patch16(WORD at, WORD v) {
    BYTE* place = DataNative(at);
    if (!place || DWORD(at) + 2 > kDataSegmentBytes) return;
    place[0] = BYTE(v);
    place[1] = BYTE(v >> 8);
}
