// COMMDLG subset: the modeless Find dialog and its FINDREPLACE record.
#pragma once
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
// Control ids inside the dialog.
constexpr int16_t IDC_FIND_WHAT = 0x480, IDC_MATCH_CASE = 0x411, IDC_FIND_NEXT = 1 /*IDOK*/,
                  IDC_FIND_CANCEL = 2 /*IDCANCEL*/, IDC_FIND_HELP = 0x40E;
