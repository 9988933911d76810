#include "control/startup.h"

#include "control/class_tables.h"
#include "control/data_segment.h"
#include "control/exports.h"
#include "control/library_state.h"
#include "control/toolbox_bitmaps.h"
#include "kv16/kernel.h"

namespace {

constexpr WORD kTablesStart = 0x0010;  // near pointer 0 stays null
constexpr WORD kLocalHeapSize = 0;

// What the loader does for a library before its start-up procedure runs:
// an instance handle, the data segment with its initialised data, the
// resources.
__attribute__((constructor)) void LoadModule() {
    const HINSTANCE instance = RegisterModuleInstance("KVFDVW");
    if (!CreateDataSegment()) return;
    SegmentWriter writer(kTablesStart);
    const FARPTR ctlProc = RegisterFarProc(reinterpret_cast<FARPROC>(&FDVWCTLPROC));
    if (!BuildClassTables(writer, ctlProc)) return;
    ReserveLibraryData(writer);
    RegisterToolboxBitmaps(instance);
    LibraryStartup(instance, DataSegmentSelector(), kLocalHeapSize, 0);
}

__attribute__((destructor)) void UnloadModule() { LibraryExit(0); }

}  // namespace

int LibraryStartup(HINSTANCE instance, WORD, WORD, FARPTR) {
    LibraryInstance = instance;
    return 1;
}

int LibraryExit(int) { return 1; }
