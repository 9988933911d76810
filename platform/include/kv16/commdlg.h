// COMMDLG subset: the modeless Find dialog and its FINDREPLACE record.
#pragma once
#include <cstddef>
#include <string>

#include "kv16/frontend.h"
#include "kv16/screen.h"
#include "kv16/types.h"

constexpr DWORD FR_DOWN = 0x00000001, FR_WHOLEWORD = 0x00000002, FR_MATCHCASE = 0x00000004,
                FR_FINDNEXT = 0x00000008, FR_REPLACE = 0x00000010, FR_REPLACEALL = 0x00000020,
                FR_DIALOGTERM = 0x00000040, FR_SHOWHELP = 0x00000080, FR_HIDEUPDOWN = 0x00004000,
                FR_HIDEMATCHCASE = 0x00008000, FR_HIDEWHOLEWORD = 0x00010000;

// Byte image of FINDREPLACE (36 bytes) as it lies in emulated memory.
#pragma pack(push, 1)
struct FINDREPLACE {
    DWORD lStructSize;       // 0
    HWND hwndOwner;          // 4
    HINSTANCE hInstance;     // 6
    DWORD Flags;             // 8
    FARPTR lpstrFindWhat;    // 12
    FARPTR lpstrReplaceWith; // 16
    UINT wFindWhatLen;       // 20
    UINT wReplaceWithLen;    // 22
    LPARAM lCustData;        // 24
    FARPTR lpfnHook;         // 28
    FARPTR lpTemplateName;   // 32
};
#pragma pack(pop)
static_assert(sizeof(FINDREPLACE) == 36 && offsetof(FINDREPLACE, Flags) == 8 &&
              offsetof(FINDREPLACE, lpstrFindWhat) == 12 && offsetof(FINDREPLACE, wFindWhatLen) == 20 &&
              offsetof(FINDREPLACE, lpTemplateName) == 32);

constexpr const char* FINDMSGSTRING = "commdlg_FindReplace";
constexpr const char* HELPMSGSTRING = "commdlg_help";

// Creates the modeless dialog from the record at `record` (a far pointer);
// 0 when it cannot be created. The dialog sends the registered
// FINDMSGSTRING message to the owner with lParam = `record`.
HWND FindText(FARPTR record);
// Control ids inside the dialog (the label has IDC_FIND_LABEL).
constexpr int16_t IDC_FIND_WHAT = 0x480, IDC_MATCH_CASE = 0x411, IDC_FIND_NEXT = 1 /*IDOK*/,
                  IDC_FIND_CANCEL = 2 /*IDCANCEL*/, IDC_FIND_HELP = 0x40E, IDC_FIND_LABEL = -1;

// ---- Acting as the user on the open dialog (front ends, test runners) -----
// The open Find dialog (the latest one created), or 0.
HWND FindDialogWindow();
HWND FindDialogItem(int16_t id);  // 0 when no dialog or no such item

enum class FindDialogButton { FindNext, Cancel, Help };

// Each of these turns one user action into scripted input (screen.h) at
// once; false when there is no dialog or nothing to do (the item is absent
// or hidden, the box already has the wanted state). Call them while the
// scripted FIFO is dry, or the action overtakes input queued before it.
// Text: the edit box gets the focus and all its text selected; then TEXT is
// typed (an empty TEXT is a Backspace), so the length limit applies.
bool ScriptFindDialogText(const std::string& text);
// Match case: a click at the centre of the box when its state differs.
bool ScriptFindDialogMatchCase(bool on);
// A button: press and release at its centre (screen coordinates).
bool ScriptFindDialogPress(FindDialogButton button);

// Pending actions: a FIFO that may be filled before the dialog exists. The
// platform consults it through the idle hook: when the queue and the
// scripted input are both dry and a dialog is open, the next action becomes
// scripted input, so the dialog's own message loop consumes the actions in
// order as a user's. Install the hook with
//     SetFrontendHooks({.idle = FindDialogIdleHook(yourOwnIdleHook)});
// the wrapped hook runs whenever there is no action to play (no dialog, or
// the FIFO is empty), e.g. to press Cancel when a script has run out.
struct FindDialogAction {
    enum class Kind { Type, MatchCase, Press };
    Kind kind = Kind::Press;
    std::string text;  // Type
    bool on = false;   // MatchCase
    FindDialogButton button = FindDialogButton::Cancel;  // Press
};
void QueueFindDialogAction(const FindDialogAction& action);
size_t PendingFindDialogActions();
void ClearFindDialogActions();
// Plays pending actions until one produces input (true) or none is left;
// false without a dialog (the actions then keep waiting).
bool PlayNextFindDialogAction();
IdleHook FindDialogIdleHook(IdleHook next = {});
