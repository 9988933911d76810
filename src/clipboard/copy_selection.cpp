// The clipboard takes the block; when it cannot be opened the block goes
// back to the heap rather than being lost.
#include "clipboard/copy_selection.h"

#include "clipboard/read_selection.h"
#include "clipboard/selection_range.h"
#include "control/library_state.h"
#include "kv16/kernel.h"
#include "kv16/user.h"

namespace {

// Zero-filled text of the range: the bytes the file gives, then zeros; 0
// without memory or when the read fails.
HGLOBAL ReadRange(HFILE file, SelectionRange range) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(range.length) + 1);
    if (block == 0) return 0;
    const bool read = ReadSelection(file, range, FarToNative(GlobalLock(block)));
    GlobalUnlock(block);
    if (read) return block;
    GlobalFree(block);
    return 0;
}

}  // namespace

void CopySelection(HCTL control, HWND hwnd) {
    const ControlRecord* record = Locate(control);
    const HGLOBAL block = ReadRange(record->FileHandle, SelectionInFile(*record));
    if (block == 0) {
        // The key did nothing: the clipboard keeps what it had.
        MessageBeep(UINT(-1));
        return;
    }
    if (!OpenClipboard(hwnd)) {
        GlobalFree(block);
        return;
    }
    EmptyClipboard();
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}
