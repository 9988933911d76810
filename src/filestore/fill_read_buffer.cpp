#include "control/library_state.h"
#include "filestore/filestore.h"
#include "filestore/line_table.h"
#include "kv16/kernel.h"

void FillReadBuffer(HCTL control, LONG line) {
    ControlRecord* record = Locate(control);
    if (!record || record->FileHandle == HFILE_ERROR) return;
    BYTE* buffer = static_cast<BYTE*>(FarToNative(record->ReadBuffer));
    const LONG* start = LineTableEntry(*record, line);
    if (!buffer || !start) return;
    _llseek(record->FileHandle, *start, SEEK_FROM_START);
    _lread(record->FileHandle, buffer, kReadBufferBytes);
    record->BufferTopLine = line;
}
