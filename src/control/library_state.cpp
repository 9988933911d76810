/*
 * Defines the variables shared by all controls and fills in those that point into the data
 * segment. The near pointers stay 0 until ReserveLibraryData has run, which needs the segment to
 * exist.
 */
#include "control/library_state.h"

#include "control/host_services.h"
#include "kv16/kernel.h"

FARPTR CurrentRecord = 0;
WORD ColorPopupProperty = 0;
WORD Recreating = 0;
HINSTANCE LibraryInstance = 0;
UINT FindReplaceMessage = 0xFFFF;
UINT FindHelpMessage = 0xFFFF;
HWND FindDialog = 0;
HWND FindDialogFocus = 0;
HWND FindDialogOwner = 0;
WORD FindWhatBuffer = 0;
WORD FindReplaceRecord = 0;
WORD EmptyText = 0;
WORD SelTextTooLongText = 0;
WORD HelpFileName = 0;

void ReserveLibraryData(SegmentWriter& writer) {
    FindWhatBuffer = writer.Reserve(kFindWhatBufferBytes);
    FindReplaceRecord = writer.Reserve(kFindReplaceRecordBytes);
    EmptyText = writer.PutString("");
    SelTextTooLongText = writer.PutString("Selected text exceeds 64K");
    HelpFileName = writer.PutString("qdx300.hlp");
}

ControlRecord* Locate(HCTL control) {
    // With a zero handle the last far pointer is resolved again, without asking the host.
    if (control != 0) CurrentRecord = LocateRecord(control);
    return static_cast<ControlRecord*>(FarToNative(CurrentRecord));
}
