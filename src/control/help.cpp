/*
 * Sorts help requests into those the control answers and those left to the host. A request word is
 * split into kind and index, the index is checked against the control's own properties or events,
 * and a match calls the external help function with the help file name from the data segment. A
 * right double-click at design time takes the same call for the control as a whole.
 */
#include "control/help.h"

#include "control/class_tables.h"
#include "control/host_services.h"
#include "control/library_state.h"
#include "kvrun300.h"

namespace {

// The ranges rely on the order of the property indices, so inserting or moving a property can
// change which ones count as the control's own.
bool IsOwnHelpProperty(BYTE index) {
    return (index >= PROP_BevelSize && index <= PROP_FileName) || index == PROP_FindString ||
           index == PROP_LineNumber || (index >= PROP_TopLineNumber && index <= PROP_TopByteOffset) ||
           (index >= PROP_ExpandTabs && index <= PROP_SearchHelp);
}

bool IsOwnEvent(BYTE index) {
    return index == EVENT_LoadComplete || index == EVENT_LoadStart || index == EVENT_SearchComplete ||
           index == EVENT_SearchHelp || index == EVENT_SearchRequest || index == EVENT_TopIndexChange;
}

// For example 0x0402 has kind 2, an event, and index 4. For kind 3 the index is ignored.
bool HelpIsOurs(WORD request) {
    const BYTE kind = BYTE(request & 0xFF);
    const BYTE index = BYTE(request >> 8);
    switch (kind) {
    case HELP_PROPERTY: return IsOwnHelpProperty(index);
    case HELP_EVENT: return IsOwnEvent(index);
    case HELP_CONTROL: return true;
    default: return false;
    }
}

void CallHelp(WORD request, DWORD classKey) { KVCALLQDXHELP(request, classKey, DataFar(HelpFileName)); }

}  // namespace

bool OnHelpRequest(HCTL, WPARAM request, LONG classKey, LONG* result) {
    if (!HelpIsOurs(request)) return false;
    CallHelp(request, DWORD(classKey));
    *result = 0;
    return true;
}

bool OnRightDoubleClick(HCTL control, HWND hwnd, LONG* result) {
    if (HostMode() == HOST_MODE_DESIGN && hwnd != 0) {
        CallHelp(HELP_CONTROL, HelpKeyOf(control));
        // The pointer is not needed; the call renews CurrentRecord, since the record may have
        // moved during the help call.
        Locate(control);
        return false;
    }
    *result = 0;
    return true;
}
