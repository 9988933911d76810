// Library-wide variables, one copy shared by every control of the class.
#pragma once
#include "control/control_record.h"
#include "control/data_segment.h"
#include "kv16/types.h"
#include "kv16/vbapi.h"

extern FARPTR CurrentRecord;      // record of the control being served
extern WORD ColorPopupProperty;   // colour property whose popup borrowed BackColor's; 0 none
extern WORD Recreating;           // non-zero while the host recreates the window
extern HINSTANCE LibraryInstance;
extern UINT FindReplaceMessage;   // 0xFFFF until registered
extern UINT FindHelpMessage;      // 0xFFFF until registered
extern HWND FindDialog;
extern HWND FindDialogFocus;
extern HWND FindDialogOwner;
// Near pointers into the data segment: the Find dialog reads both through
// far pointers (DataFar).
extern WORD FindWhatBuffer;
extern WORD FindReplaceRecord;
constexpr WORD kFindWhatBufferBytes = 82;
constexpr WORD kFindReplaceRecordBytes = 36;
// An empty text the host can read (for empty host strings).
extern WORD EmptyText;
// The text of the error for a SelText request of 64 KB or more.
extern WORD SelTextTooLongText;
// The name of the help file handed to the maker's help function.
extern WORD HelpFileName;

// Places the dialog's buffers and the empty text in the data segment.
void ReserveLibraryData(SegmentWriter& writer);

// Locates the control's record through the host, keeps it in CurrentRecord
// and gives its native address. The host may move the record at every
// allocation, string operation, event or message, so callers locate again
// after each such call instead of keeping the pointer. A null handle
// serves the record located last.
ControlRecord* Locate(HCTL control);
