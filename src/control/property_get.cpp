// Get property: the values the host cannot read from the record itself.
#include <cstring>

#include "clipboard/sel_text.h"
#include "control/class_tables.h"
#include "control/host_services.h"
#include "control/library_state.h"
#include "control/message_handlers.h"
#include "filestore/line_table.h"
#include "kv16/kernel.h"

namespace {

void StoreValue(LONG slot, LONG value) {
    if (void* place = FarToNative(FARPTR(slot))) std::memcpy(place, &value, sizeof value);
}

// The offset of the top line; with no file loaded there is no table and
// the top of nothing is offset 0.
LONG TopByteOffset(const ControlRecord& record) {
    const LONG* entry = LineTableEntry(record, record.TopLineNumber);
    return entry ? *entry : 0;
}

}  // namespace

bool OnGetProperty(HCTL control, WPARAM index, LONG slot, LONG* result) {
    const ControlRecord* record = Locate(control);
    LONG value = 0;
    switch (index) {
    case PROP_SelStart:
        value = record->SelStart;
        break;
    case PROP_SelLength:
        value = record->SelLength;
        break;
    case PROP_SelText: {
        HSZ text = 0;
        if (const LONG error = GetSelText(control, &text)) {
            *result = error;
            return true;
        }
        value = LONG(text);
        break;
    }
    case PROP_TopByteOffset:
        value = TopByteOffset(*record);
        break;
    default:
        return false;
    }
    StoreValue(slot, value);
    *result = 0;
    return true;
}
