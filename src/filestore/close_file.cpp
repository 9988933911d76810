/*
 * Frees a control's line table and closes its file, leaving marker values that let a repeated call
 * skip both steps.
 */
#include "control/library_state.h"
#include "filestore/filestore.h"
#include "kv16/kernel.h"

void CloseFile(HCTL control) {
    ControlRecord* record = Locate(control);
    if (!record) return;
    if (record->LineTableHandle != 0) {
        // Releases the lock LoadFile took, before the block is freed.
        GlobalUnlock(record->LineTableHandle);
        GlobalFree(record->LineTableHandle);
    }
    record->LineTableHandle = 0;
    record->LineTable = 0;
    if (record->FileHandle != HFILE_ERROR) _lclose(record->FileHandle);
    record->FileHandle = HFILE_ERROR;
    record->TopLineNumber = 1;
    record->SelStart = 0;
    record->SelLength = 0;
}
