/*
 * Finds the bytes of a line for one paint. The constructor notes the buffer's address, start
 * offset and fill count once, so a later refill is not seen. Read uses the buffer only for a range
 * lying wholly inside it, and otherwise reads the file into a block that grows on demand.
 */
#include "display/line_source.h"

#include <algorithm>

#include "control/library_state.h"
#include "filestore/filestore.h"
#include "filestore/line_table.h"
#include "kv16/kernel.h"

bool ReadBufferStale(const ControlRecord& record) { return record.TopLineNumber != record.BufferTopLine; }

LineBytes::LineBytes(HCTL control) {
    const ControlRecord* record = Locate(control);
    file_ = record->FileHandle;
    const LONG* bufferStart = LineTableEntry(*record, record->BufferTopLine);
    if (record->ReadBufferHandle == 0 || !bufferStart) return;
    buffered_ = static_cast<const char*>(FarToNative(record->ReadBuffer));
    bufferedFrom_ = *bufferStart;
    bufferedCount_ = buffered_ ? LONG(ReadBufferFillCount(control)) : 0;
}

bool LineBytes::Reserve(DWORD bytes) {
    if (bytes <= blockSize_) return true;
    // The old block goes first, so a paint never holds two.
    block_.Free();
    blockSize_ = 0;
    block_ = kv16::LockedBlock(GMEM_MOVEABLE, bytes);
    if (!block_) return false;
    blockSize_ = bytes;
    return true;
}

bool LineBytes::Buffered(LONG from, LONG to) const {
    // Subtracting the start avoids a sum that could overflow; with 100 bytes from offset 500, a
    // range ending at 600 passes, one ending at 601 fails.
    return buffered_ && from >= bufferedFrom_ && to - bufferedFrom_ <= bufferedCount_;
}

ByteRun LineBytes::Read(LONG from, LONG to) {
    if (to <= from || from < 0) return {nullptr, 0};
    if (Buffered(from, to)) return {buffered_ + (from - bufferedFrom_), to - from};
    const LONG wanted = std::min<LONG>(to - from, LONG(kReadBufferBytes));
    if (file_ == HFILE_ERROR || !Reserve(DWORD(wanted))) return {nullptr, 0};
    if (_llseek(file_, from, SEEK_FROM_START) != from) return {nullptr, 0};
    // The run points into block_, so the next read from the file overwrites or frees it.
    char* bytes = block_.As<char>();
    const UINT got = _lread(file_, bytes, UINT(wanted));
    if (got == UINT(-1)) return {nullptr, 0};
    return {bytes, LONG(got)};
}
