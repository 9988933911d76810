// SelText serves only forward selections below 64 KB; a larger one is the
// control's own error, a backward one an empty text.
#include "clipboard/sel_text.h"

#include "clipboard/read_selection.h"
#include "clipboard/selection_range.h"
#include "control/host_services.h"
#include "control/library_state.h"
#include "kv16/kernel.h"

namespace {

constexpr LONG kSelTextLimit = 65536;
constexpr WORD kSelTextTooLongError = 32006;

}  // namespace

LONG GetSelText(HCTL control, HSZ* text) {
    const ControlRecord* record = Locate(control);
    const LONG length = record->SelLength;
    // The host's string is a block of its own, which can fail like ours.
    if (length < 1) {
        *text = NewHostString(control, DataFar(EmptyText));
        return *text ? 0 : ERR_OUT_OF_MEMORY;
    }
    if (length >= kSelTextLimit) return SetErrorText(kSelTextTooLongError, DataFar(SelTextTooLongText));

    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(length) + 1);
    if (block == 0) return ERR_OUT_OF_MEMORY;
    const FARPTR far = GlobalLock(block);
    const bool read = ReadSelection(record->FileHandle, SelectionInFile(*record), FarToNative(far));
    if (read) *text = NewHostString(control, far);
    GlobalUnlock(block);
    GlobalFree(block);
    if (!read) return ERR_DEVICE_IO;
    return *text ? 0 : ERR_OUT_OF_MEMORY;
}
