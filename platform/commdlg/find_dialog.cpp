// FindText and the Find dialog's behaviour: Find Next copies the text and
// the Match case box into the record and tells the owner; Cancel (also
// Escape and WM_CLOSE) tells it the dialog ends and closes; Help asks the
// owner for help. The owner is the record's hwndOwner at the moment of use.
#include "dialog_controls.h"
#include "find_dialog_internal.h"

namespace kv16::commdlg {
namespace {
void RegisterFindDialogClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = &FindDialogProc;
    wc.cbWndExtra = kFindDialogExtraBytes;
    wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFindDialogClass;
    RegisterClass(&wc);  // fails harmlessly when already registered
}

FARPTR RecordOf(HWND dialog) { return FARPTR(GetWindowLong(dialog, kRecordOffset)); }

// The record and a live owner, or false (the dialog then has no one to tell).
bool RecordWithOwner(HWND dialog, FINDREPLACE* fr) {
    return ReadRecord(RecordOf(dialog), fr) && IsWindow(fr->hwndOwner);
}

void TellOwner(HWND dialog, const FINDREPLACE& fr) {
    SendMessage(fr.hwndOwner, GetWindowWord(dialog, kFindMessageOffset), 0, LPARAM(RecordOf(dialog)));
}

void UpdateFindNextButton(HWND dialog) {
    const HWND edit = GetDlgItem(dialog, IDC_FIND_WHAT);
    EnableWindow(GetDlgItem(dialog, IDC_FIND_NEXT), GetWindowTextLength(edit) > 0 ? TRUE16 : FALSE16);
}

void Close(HWND dialog) {
    if (IsWindow(dialog)) DestroyWindow(dialog);
}

void FindNext(HWND dialog) {
    FINDREPLACE fr{};
    if (!RecordWithOwner(dialog, &fr)) {
        Close(dialog);
        return;
    }
    WriteFindWhat(fr, ReadWindowText(GetDlgItem(dialog, IDC_FIND_WHAT)));
    const bool matchCase = SendMessage(GetDlgItem(dialog, IDC_MATCH_CASE), BM_GETCHECK, 0, 0) != 0;
    const DWORD flags = (fr.Flags & ~(FR_FINDNEXT | FR_DIALOGTERM | FR_MATCHCASE)) | FR_FINDNEXT |
                        (matchCase ? FR_MATCHCASE : 0);
    WriteRecordFlags(RecordOf(dialog), flags);
    TellOwner(dialog, fr);
}

void Cancel(HWND dialog) {
    FINDREPLACE fr{};
    if (RecordWithOwner(dialog, &fr)) {
        WriteRecordFlags(RecordOf(dialog), (fr.Flags & ~FR_FINDNEXT) | FR_DIALOGTERM);
        TellOwner(dialog, fr);
    }
    Close(dialog);
}

void Help(HWND dialog) {
    FINDREPLACE fr{};
    if (!RecordWithOwner(dialog, &fr)) return;
    SendMessage(fr.hwndOwner, GetWindowWord(dialog, kHelpMessageOffset), WPARAM(dialog), LPARAM(RecordOf(dialog)));
}

void OnCommand(HWND dialog, int16_t id, WORD code) {
    switch (id) {
    case IDC_FIND_WHAT:
        if (code == EN_CHANGE) UpdateFindNextButton(dialog);
        return;
    case IDC_FIND_NEXT:
        // Enter reaches here even while the button is disabled.
        if (!IsWindowEnabled(GetDlgItem(dialog, IDC_FIND_NEXT))) {
            MessageBeep(0);
            return;
        }
        FindNext(dialog);
        return;
    case IDC_FIND_CANCEL: Cancel(dialog); return;
    case IDC_FIND_HELP:
        if (GetDlgItem(dialog, IDC_FIND_HELP)) Help(dialog);
        return;
    }
}

bool Acceptable(const FINDREPLACE& fr) {
    return fr.lStructSize == sizeof(FINDREPLACE) && IsWindow(fr.hwndOwner) && fr.lpstrFindWhat != 0 &&
           fr.wFindWhatLen > 0;
}
}  // namespace

bool IsFindDialog(HWND hwnd) { return hwnd && IsWindow(hwnd) && GetWindowLong(hwnd, kMarkOffset) == kFindDialogMark; }

HWND& LatestFindDialog() {
    static HWND latest = 0;
    return latest;
}

void RaiseFindDialog(HWND dialog) {
    SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

LRESULT FindDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ACTIVATE:
        // An owned window stays above its owner: activating the form (a click
        // on the control, the control taking the focus) must not bury it.
        if (LOWORD(wParam) == WA_INACTIVE && HWND(LOWORD(DWORD(lParam))) == GetParent(hwnd) &&
            IsWindowVisible(hwnd))
            RaiseFindDialog(hwnd);
        break;
    case WM_COMMAND: OnCommand(hwnd, int16_t(wParam), HIWORD(DWORD(lParam))); return 0;
    case WM_CLOSE: Cancel(hwnd); return 0;
    case WM_SETFOCUS: SetFocus(GetDlgItem(hwnd, IDC_FIND_WHAT)); return 0;
    case WM_NCDESTROY:
        if (LatestFindDialog() == hwnd) LatestFindDialog() = 0;
        break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace kv16::commdlg

using namespace kv16::commdlg;

HWND FindText(FARPTR record) {
    FINDREPLACE fr{};
    std::string findWhat;
    if (!ReadRecord(record, &fr) || !Acceptable(fr) || !ReadFindWhat(fr, &findWhat)) return 0;
    RegisterDialogControlClasses();
    RegisterFindDialogClass();
    return BuildFindDialog(record, fr, findWhat);
}
