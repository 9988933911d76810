// Shared by the Find dialog's files: the record in emulated memory, the
// dialog's extra bytes, its construction and its window procedure.
#pragma once
#include <string>

#include "kv16/commdlg.h"
#include "kv16/user.h"

namespace kv16::commdlg {

constexpr const char* kFindDialogClass = "KvFindDialog";
// Extra bytes of the dialog window.
constexpr int kMarkOffset = 0, kRecordOffset = 4, kFindMessageOffset = 8, kHelpMessageOffset = 10;
constexpr int16_t kFindDialogExtraBytes = 12;
constexpr LONG kFindDialogMark = 0x4B764644;  // tells our dialogs from reused handles

// The record as it stands now; false when `record` does not address 36
// bytes of emulated memory.
bool ReadRecord(FARPTR record, FINDREPLACE* out);
bool WriteRecordFlags(FARPTR record, DWORD flags);
// The find-what buffer: the text before its NUL, at most wFindWhatLen - 1
// bytes; false when the buffer does not resolve over its whole length.
bool ReadFindWhat(const FINDREPLACE& fr, std::string* text);
bool WriteFindWhat(const FINDREPLACE& fr, const std::string& text);

bool IsFindDialog(HWND hwnd);
HWND& LatestFindDialog();
// Builds, shows and focuses the dialog for a record already checked.
HWND BuildFindDialog(FARPTR record, const FINDREPLACE& fr, const std::string& findWhat);
LRESULT FindDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Puts the dialog above every other window without activating it.
void RaiseFindDialog(HWND dialog);

}  // namespace kv16::commdlg
