// The module's emulated 16-bit data segment: one fixed global block whose
// offsets are the module's near pointers. Everything the host or the
// common dialog reads through far pointers lives here.
#pragma once
#include <string_view>

#include "kv16/types.h"

constexpr WORD kDataSegmentBytes = 0x2000;

// Allocates the segment once; false when no block could be had.
bool CreateDataSegment();
WORD DataSegmentSelector();
// Far pointer of a near pointer (an offset into the segment); 0 stays null.
FARPTR DataFar(WORD nearPointer);
BYTE* DataNative(WORD nearPointer);

// Appends little-endian values to the segment and hands back where each
// piece landed, so table builders get their near pointers as they write.
class SegmentWriter {
public:
    explicit SegmentWriter(WORD start) : next_(start) {}
    WORD Here() const { return next_; }
    bool Overflowed() const { return overflowed_; }
    WORD Put8(BYTE v);
    WORD Put16(WORD v);
    WORD Put32(DWORD v);
    // NUL-terminated copy of the text.
    WORD PutString(std::string_view text);
    // `count` zero bytes.
    WORD Reserve(WORD count);
    // Overwrites a 16-bit value already written (lists that point forward).
    void Patch16(WORD at, WORD v);

private:
    WORD PutBytes(const void* bytes, WORD count);
    WORD next_;
    bool overflowed_ = false;
};
