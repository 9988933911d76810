#include "control/library_state.h"
#include "filestore/filestore.h"
#include "filestore/line_index.h"
#include "filestore/line_table.h"

// With no file open there is no table to read: the control counts as
// empty whatever totals the previous file left behind.
LONG LineFromOffset(HCTL control, LONG offset) {
    const ControlRecord* record = Locate(control);
    if (!record) return -1;
    const LONG* table = LineTableEntries(*record);
    if (!table) return LineOfOffset(nullptr, 0, 0, offset);
    LONG totalLines = record->TotalLines;
    const LONG lastEntry = LONG(LineTableEntryCount(*record)) - 1;
    if (totalLines > lastEntry - 1) totalLines = lastEntry - 1;
    return LineOfOffset(table, totalLines, record->TotalBytes, offset);
}
