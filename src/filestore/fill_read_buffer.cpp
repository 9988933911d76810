#include <unordered_map>

#include "control/library_state.h"
#include "filestore/filestore.h"
#include "filestore/line_table.h"
#include "kv16/kernel.h"

namespace {

// What the last fill of each control's buffer read: the buffer's bytes past
// that count are left over from earlier reads and must not be shown.
struct FillResult {
    LONG line;
    UINT count;
};
std::unordered_map<HCTL, FillResult> lastFills;

}  // namespace

UINT ReadBufferFillCount(HCTL control) {
    const ControlRecord* record = Locate(control);
    const auto found = lastFills.find(control);
    if (!record || found == lastFills.end() || found->second.line != record->BufferTopLine) return 0;
    return found->second.count;
}

void ForgetReadBufferFill(HCTL control) { lastFills.erase(control); }

void FillReadBuffer(HCTL control, LONG line) {
    ControlRecord* record = Locate(control);
    if (!record || record->FileHandle == HFILE_ERROR) return;
    BYTE* buffer = static_cast<BYTE*>(FarToNative(record->ReadBuffer));
    const LONG* start = LineTableEntry(*record, line);
    if (!buffer || !start) return;
    const bool placed = _llseek(record->FileHandle, *start, SEEK_FROM_START) == *start;
    const UINT got = _lread(record->FileHandle, buffer, kReadBufferBytes);
    record->BufferTopLine = line;
    lastFills[control] = {line, placed && got != UINT(-1) ? got : UINT(0)};
}
