/*
 * Sets a control's vertical scroll range from its line count, scaled down to fit 16 bits.
 */
#include "control/host_services.h"
#include "control/library_state.h"
#include "filestore/filestore.h"
#include "kv16/user.h"

namespace {
constexpr LONG kMostScrollUnits = 32767;
}

void SetVerticalScrollRange(HCTL control) {
    const HWND window = ControlWindowOf(control);
    ControlRecord* record = Locate(control);
    if (!record) return;
    const LONG lines = record->LastLine - record->MinLine + 1;
    // 100000 lines give 3 + 1 = 4, so the range ends at 25000.
    const WORD scale = WORD(lines / kMostScrollUnits + 1);
    record->VScrollScale = scale;
    SetScrollRange(window, SB_VERT, 1, int16_t(lines / LONG(scale)), TRUE16);
}
