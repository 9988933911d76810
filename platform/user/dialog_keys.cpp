// Keyboard interface of dialogs: Tab moves between WS_TABSTOP controls,
// Enter presses the default button, Escape cancels, Alt+letter goes to the
// control whose text underlines that letter.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "user_state.h"

using namespace kv16::user;

namespace {
bool Usable(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && IsShown(*w) && !(w->style & WS_DISABLED);
}

// The direct child of the dialog that holds (or is) the focus.
HWND DialogChildOf(HWND dialog, HWND hwnd) {
    for (Window* w = Find(hwnd); w; w = Find(w->parent))
        if (w->parent == dialog) return w->handle;
    return 0;
}

void MoveTabFocus(HWND dialog, bool backwards) {
    Window* d = Find(dialog);
    std::vector<HWND> stops;
    for (HWND c : d->children)
        if (Usable(c) && (Find(c)->style & WS_TABSTOP)) stops.push_back(c);
    if (stops.empty()) return;
    const HWND current = DialogChildOf(dialog, GetFocus());
    auto it = std::find(stops.begin(), stops.end(), current);
    size_t index;
    if (it == stops.end())
        index = backwards ? stops.size() - 1 : 0;
    else if (backwards)
        index = (size_t(it - stops.begin()) + stops.size() - 1) % stops.size();
    else
        index = (size_t(it - stops.begin()) + 1) % stops.size();
    SetFocus(stops[index]);
}

UINT DialogCode(HWND hwnd) { return UINT(SendMessage(hwnd, WM_GETDLGCODE, 0, 0)); }

void Command(HWND dialog, int16_t id, HWND control) {
    SendMessage(dialog, WM_COMMAND, WPARAM(id), LPARAM(MAKELONG(control, BN_CLICKED)));
}

// Enter: a focused push button is pressed, else the default push button,
// else IDOK.
void PressDefault(HWND dialog) {
    const HWND focus = GetFocus();
    if (focus && DialogChildOf(dialog, focus) == focus &&
        (DialogCode(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        Command(dialog, GetDlgCtrlID(focus), focus);
        return;
    }
    Window* d = Find(dialog);
    std::vector<HWND> children = d->children;
    for (HWND c : children)
        if (Usable(c) && (DialogCode(c) & DLGC_DEFPUSHBUTTON)) {
            Command(dialog, GetDlgCtrlID(c), c);
            return;
        }
    Command(dialog, int16_t(IDOK), GetDlgItem(dialog, int16_t(IDOK)));
}

// Tab, Enter and Escape as characters belong to the keys handled above.
bool IsDialogChar(WPARAM ch, UINT code) {
    if (code & (DLGC_WANTALLKEYS | DLGC_WANTCHARS)) return false;
    if (ch == '\t') return !(code & DLGC_WANTTAB);
    return ch == '\r' || ch == 0x1B;
}

// The letter after a single '&' of a control's text, lower case; 0 for none.
int MnemonicOf(HWND hwnd) {
    char text[256] = {};
    GetWindowText(hwnd, text, int16_t(sizeof text));
    for (const char* p = text; *p; ++p) {
        if (*p != '&') continue;
        if (p[1] == '&') {
            ++p;
            continue;
        }
        return std::tolower(static_cast<unsigned char>(p[1]));
    }
    return 0;
}

// A button is clicked (a check box takes the focus first); a label hands
// the focus to the next control that takes it, as a label names the field after it.
bool HandleMnemonic(HWND dialog, WPARAM ch) {
    const int wanted = std::tolower(int(ch & 0xFF));
    if (!wanted) return false;
    const std::vector<HWND> children = Find(dialog)->children;
    for (size_t i = 0; i < children.size(); ++i) {
        const HWND c = children[i];
        if (!Usable(c) || MnemonicOf(c) != wanted) continue;
        if (DialogCode(c) & DLGC_BUTTON) {
            if (!(DialogCode(c) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) SetFocus(c);
            SendMessage(c, BM_CLICK, 0, 0);
            return true;
        }
        for (size_t j = i + 1; j < children.size(); ++j)
            if (Usable(children[j]) && (Find(children[j])->style & WS_TABSTOP)) {
                SetFocus(children[j]);
                return true;
            }
        return true;
    }
    return false;
}

bool HandleDialogKey(HWND dialog, const MSG& msg) {
    const UINT code = DialogCode(msg.hwnd);
    if (code & DLGC_WANTALLKEYS) return false;
    switch (msg.wParam) {
    case VK_TAB:
        if (code & DLGC_WANTTAB) return false;
        MoveTabFocus(dialog, GetKeyState(VK_SHIFT) < 0);
        return true;
    case VK_RETURN: PressDefault(dialog); return true;
    case VK_ESCAPE: Command(dialog, int16_t(IDCANCEL), GetDlgItem(dialog, int16_t(IDCANCEL))); return true;
    }
    return false;
}
}  // namespace

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    if (!msg || !Find(dialog) || !msg->hwnd || !IsDescendant(msg->hwnd, dialog)) return FALSE16;
    if (msg->message == WM_KEYDOWN && HandleDialogKey(dialog, *msg)) return TRUE16;
    if (msg->message == WM_CHAR && IsDialogChar(msg->wParam, DialogCode(msg->hwnd)))
        return TRUE16;  // its key was handled above
    if (msg->message == WM_SYSCHAR && HandleMnemonic(dialog, msg->wParam)) return TRUE16;
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE16;
}
