// Access to a control's line index: the locked block of 32-bit line starts.
#pragma once
#include "control/control_record.h"
#include "kv16/kernel.h"

// The table's entries, or nullptr while no file is loaded.
inline const LONG* LineTableEntries(const ControlRecord& record) {
    if (record.LineTableHandle == 0) return nullptr;
    return static_cast<const LONG*>(FarToNative(record.LineTable));
}
inline DWORD LineTableEntryCount(const ControlRecord& record) {
    return record.LineTableHandle == 0 ? 0 : GlobalSize(record.LineTableHandle) / sizeof(LONG);
}
// Entry `line`, or nullptr when the table lacks it.
inline const LONG* LineTableEntry(const ControlRecord& record, LONG line) {
    const LONG* entries = LineTableEntries(record);
    if (!entries || line < 0 || DWORD(line) >= LineTableEntryCount(record)) return nullptr;
    return entries + line;
}
