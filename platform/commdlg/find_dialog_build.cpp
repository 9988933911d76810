// Construction of the Find dialog: a captioned popup owned by the owner's
// top-level window and centred over it, with its controls in tab order.
#include <algorithm>

#include "dialog_controls.h"
#include "find_dialog_internal.h"

namespace kv16::commdlg {
namespace {
constexpr int16_t kClientWidth = 342, kClientHeight = 96;

// One control's creation data. x and y are relative to the dialog's client area, which is why
// Place sizes the window by its client area.
struct ChildSpec {
    const char* cls;
    const char* text;
    DWORD style;
    int16_t x, y, w, h, id;
};
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr ChildSpec kLabel{kStaticClass, "Fi&nd what:", kChild, 6, 12, 64, 16, IDC_FIND_LABEL};
constexpr ChildSpec kEdit{kEditClass, "", kChild | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, 72, 8, 172, 22, IDC_FIND_WHAT};
constexpr ChildSpec kMatchCase{kButtonClass, "Match &case", kChild | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX,
                               6, 60, 120, 18, IDC_MATCH_CASE};
// WS_GROUP starts the group of push buttons. Cancel and Help leave it out, so they belong to the
// same group and the arrow keys move among the three.
constexpr ChildSpec kFindNext{kButtonClass, "Find Next", kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON,
                              256, 6, 80, 24, IDC_FIND_NEXT};
constexpr ChildSpec kCancel{kButtonClass, "Cancel", kChild | WS_TABSTOP | BS_PUSHBUTTON, 256, 36, 80, 24,
                            IDC_FIND_CANCEL};
constexpr ChildSpec kHelp{kButtonClass, "&Help", kChild | WS_TABSTOP | BS_PUSHBUTTON, 256, 66, 80, 24, IDC_FIND_HELP};

// A null `text` picks the table's text, while an empty string still counts as a text of its own.
// `removeStyle` clears bits of the table's style. For a child window the menu argument carries the
// control id, which GetDlgItem looks up later.
HWND Create(HWND dialog, const ChildSpec& c, const char* text, DWORD removeStyle = 0) {
    return CreateWindow(c.cls, text ? text : c.text, c.style & ~removeStyle, c.x, c.y, c.w, c.h, dialog,
                        HMENU(c.id), 0, nullptr);
}

// Climbs through parents until a window lacks WS_CHILD, so an owner that is itself a control
// yields the window around it. A null handle comes back as null.
HWND TopLevelOf(HWND hwnd) {
    while (hwnd && (DWORD(GetWindowLong(hwnd, GWL_STYLE)) & WS_CHILD)) hwnd = GetParent(hwnd);
    return hwnd;
}

// Window size for the wanted client size, centred on `over` and kept on the screen.
void Place(HWND dialog, HWND over) {
    RECT window, client, target;
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    // Outer size minus client size is the frame's share, and the wanted client size is added to
    // it. A 342 wide window with a 340 wide client gives 2 + 342 = 344.
    const int w = (window.right - window.left) - client.right + kClientWidth;
    const int h = (window.bottom - window.top) - client.bottom + kClientHeight;
    GetWindowRect(over, &target);
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // The inner max keeps the upper bound from dropping below 0, which std::clamp requires; a
    // dialog wider than the screen then starts at 0. With an owner from 100 to 500 and w = 344, x
    // is (600 - 344) / 2 = 128.
    const int x = std::clamp((target.left + target.right - w) / 2, 0, std::max(0, screenW - w));
    const int y = std::clamp((target.top + target.bottom - h) / 2, 0, std::max(0, screenH - h));
    MoveWindow(dialog, int16_t(x), int16_t(y), int16_t(w), int16_t(h), FALSE16);
}

void Remember(HWND dialog, FARPTR record) {
    SetWindowLong(dialog, kMarkOffset, kFindDialogMark);
    // The far pointer is kept rather than a native address, because the record's block may move
    // while the dialog is open.
    SetWindowLong(dialog, kRecordOffset, LONG(record));
    SetWindowWord(dialog, kFindMessageOffset, RegisterWindowMessage(FINDMSGSTRING));
    SetWindowWord(dialog, kHelpMessageOffset, RegisterWindowMessage(HELPMSGSTRING));
}

bool CreateControls(HWND dialog, const FINDREPLACE& fr, const std::string& findWhat) {
    // The label comes before the edit box, so that its mnemonic leads there.
    const HWND label = Create(dialog, kLabel, nullptr);
    const HWND edit = Create(dialog, kEdit, findWhat.c_str());
    // A hidden box is still created, so its handle passes the check below and it can hold the
    // FR_MATCHCASE state.
    const HWND box = Create(dialog, kMatchCase, nullptr, (fr.Flags & FR_HIDEMATCHCASE) ? WS_VISIBLE : 0);
    if (!label || !edit || !box || !Create(dialog, kFindNext, nullptr) ||
        !Create(dialog, kCancel, nullptr))
        return false;
    if ((fr.Flags & FR_SHOWHELP) && !Create(dialog, kHelp, nullptr)) return false;
    // One byte of the buffer is left for the NUL: a length of 80 allows 79 characters.
    SendMessage(edit, EM_LIMITTEXT, WPARAM(fr.wFindWhatLen - 1), 0);
    SendMessage(box, BM_SETCHECK, (fr.Flags & FR_MATCHCASE) ? 1 : 0, 0);
    // Reports the initial text to the dialog procedure as if the user had just changed it. This
    // comes after the buttons exist.
    SendMessage(dialog, WM_COMMAND, WPARAM(IDC_FIND_WHAT), LPARAM(MAKELONG(edit, WORD(EN_CHANGE))));
    return true;
}
}  // namespace

// Returns 0 on failure. The extra bytes are filled before CreateControls sends the dialog its
// WM_COMMAND, and LatestFindDialog changes only once everything has succeeded.
HWND BuildFindDialog(FARPTR record, const FINDREPLACE& fr, const std::string& findWhat) {
    const HWND over = TopLevelOf(fr.hwndOwner);
    const HWND dialog = CreateWindow(kFindDialogClass, "Find", WS_POPUP | WS_CAPTION, 0, 0, kClientWidth,
                                     kClientHeight, over, 0, fr.hInstance, nullptr);
    if (!dialog) return 0;
    Remember(dialog, record);
    Place(dialog, over);
    if (!CreateControls(dialog, fr, findWhat)) {
        // Destroying the dialog also destroys the controls that were already created.
        DestroyWindow(dialog);
        return 0;
    }
    ShowWindow(dialog, SW_SHOW);
    SetFocus(GetDlgItem(dialog, IDC_FIND_WHAT));
    LatestFindDialog() = dialog;
    return dialog;
}

}  // namespace kv16::commdlg
