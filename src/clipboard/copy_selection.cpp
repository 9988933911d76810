// The clipboard takes the block; when it cannot be opened the block goes
// back to the heap rather than being lost.
#include "clipboard/copy_selection.h"

#include "clipboard/selection_range.h"
#include "control/library_state.h"
#include "kv16/kernel.h"
#include "kv16/user.h"

namespace {

// Zero-filled text of the range: the bytes the file gives, then zeros.
HGLOBAL ReadRange(HFILE file, SelectionRange range) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(range.length) + 1);
    if (block == 0) return 0;
    void* text = FarToNative(GlobalLock(block));
    if (range.length > 0 && _llseek(file, range.start, SEEK_FROM_START) == range.start)
        _hread(file, text, range.length);
    GlobalUnlock(block);
    return block;
}

}  // namespace

void CopySelection(HCTL control, HWND hwnd) {
    const ControlRecord* record = Locate(control);
    const HGLOBAL block = ReadRange(record->FileHandle, SelectionInFile(*record));
    if (block == 0) return;
    if (!OpenClipboard(hwnd)) {
        GlobalFree(block);
        return;
    }
    EmptyClipboard();
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}
