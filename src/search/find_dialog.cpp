// The common Find dialog over a control: its record and buffer live in the
// module's data segment, where the dialog reads them through far pointers.
#include "search/find_dialog.h"

#include <cstring>

#include "control/class_indices.h"
#include "control/host_services.h"
#include "control/library_state.h"
#include "kv16/commdlg.h"
#include "kv16/kernel.h"
#include "kv16/user.h"
#include "search/run_search.h"

namespace {

constexpr UINT kFindWhatLength = 81;
static_assert(kFindWhatLength < kFindWhatBufferBytes);
static_assert(sizeof(FINDREPLACE) == kFindReplaceRecordBytes);

FINDREPLACE& Record() { return *reinterpret_cast<FINDREPLACE*>(DataNative(FindReplaceRecord)); }

void CopyFindStringToBuffer(HCTL control) {
    char* buffer = reinterpret_cast<char*>(DataNative(FindWhatBuffer));
    buffer[0] = '\0';
    const HSZ findString = Locate(control)->FindString;
    if (findString == 0) return;
    const char* text = static_cast<const char*>(FarToNative(HostStringText(findString)));
    Locate(control);
    if (!text) return;
    std::strncpy(buffer, text, kFindWhatLength);
    buffer[kFindWhatLength] = '\0';
}

void BuildRecord(HCTL control, HWND hwnd) {
    FINDREPLACE& record = Record();
    std::memset(&record, 0, sizeof record);
    record.lStructSize = sizeof record;
    record.hwndOwner = hwnd;
    record.lpstrFindWhat = DataFar(FindWhatBuffer);
    record.wFindWhatLen = kFindWhatLength;
    CopyFindStringToBuffer(control);

    const ControlRecord* control_record = Locate(control);
    DWORD flags = FR_HIDEUPDOWN | FR_HIDEWHOLEWORD;
    if (control_record->FindCase != 0) flags |= FR_MATCHCASE;
    if (control_record->SearchHelp != 0) {
        flags |= FR_SHOWHELP;
        FindHelpMessage = RegisterWindowMessage(HELPMSGSTRING);
    }
    Record().Flags = flags;
    FindReplaceMessage = RegisterWindowMessage(FINDMSGSTRING);
}

void ForgetDialog() {
    FindDialog = 0;
    FindDialogFocus = 0;
    FindDialogOwner = 0;
}

// Nothing can ever reach the queue again (a session with no user left):
// the dialog is cancelled as its user would, so the waiting change returns.
void CancelUnattendedDialog() {
    if (IsWindow(FindDialog)) {
        const HWND cancel = GetDlgItem(FindDialog, IDC_FIND_CANCEL);
        SendMessage(FindDialog, WM_COMMAND, IDCANCEL, LPARAM(MAKELONG(cancel, BN_CLICKED)));
    }
    if (FindDialog != 0) ForgetDialog();
}

// Every message of the task passes here while the dialog is open; the
// control's own notifications come back through the control procedure.
void RunDialogLoop() {
    while (FindDialog != 0) {
        // A dialog whose record named a control since destroyed closes
        // without telling anyone: nothing is left to wait for.
        if (!IsWindow(FindDialog)) {
            ForgetDialog();
            break;
        }
        MSG msg;
        // When nothing waits, block for the next message instead of polling:
        // input sources and scripted users act in that wait.
        if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE) && !GetMessage(&msg, 0, 0, 0)) {
            CancelUnattendedDialog();
            continue;
        }
        if (FindDialog != 0 && IsDialogMessage(FindDialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void RefreshOpenDialog() {
    SendMessage(FindDialogFocus, WM_SETTEXT, 0, LPARAM(DataFar(FindWhatBuffer)));
    SetFocus(FindDialogFocus);
}

void TakeFindNext(HCTL control, const FINDREPLACE& record) {
    ControlRecord* current = Locate(control);
    current->FindCase = (record.Flags & FR_MATCHCASE) ? 0xFFFF : 0;
    if (current->SelLength != 0) ++current->SelStart;
    if (current->FindString != 0) {
        FreeHostString(current->FindString);
        Locate(control)->FindString = 0;
    }
    const char* text = static_cast<const char*>(FarToNative(record.lpstrFindWhat));
    if (!text || *text == '\0') return;
    const HSZ findString = NewHostString(control, record.lpstrFindWhat);
    Locate(control)->FindString = findString;
    RunSearch(control);  // Find Next reports no error
}

}  // namespace

LONG ShowFindDialog(HCTL control, HWND hwnd) {
    BuildRecord(control, hwnd);
    if (FindDialog != 0) {
        RefreshOpenDialog();
        return 0;
    }
    FindDialog = FindText(DataFar(FindReplaceRecord));
    FindDialogFocus = GetFocus();
    FindDialogOwner = hwnd;
    if (FindDialog == 0) {
        ForgetDialog();
        return 0;
    }
    RunDialogLoop();
    return 0;
}

void OnFindHelpMessage(HCTL control, HWND, WPARAM, LPARAM) { RaiseEvent(control, EVENT_SearchHelp); }

bool OnFindReplaceMessage(HCTL control, HWND, WPARAM, LPARAM lParam, LONG* result) {
    *result = 0;
    if (FindDialog == 0) return true;
    const FINDREPLACE* record = static_cast<const FINDREPLACE*>(FarToNative(FARPTR(lParam)));
    if (!record) return false;
    if (record->Flags & FR_DIALOGTERM) {
        ForgetDialog();
        return true;
    }
    if (record->Flags & FR_FINDNEXT) {
        TakeFindNext(control, *record);
        return true;
    }
    return false;
}
