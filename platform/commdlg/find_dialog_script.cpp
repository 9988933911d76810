// Acting as the user on the open Find dialog: each action becomes scripted
// input (clicks at screen positions, typed characters), and a FIFO of
// pending actions is played from the idle hook once a dialog is open.
#include <deque>

#include "button_paint.h"
#include "find_dialog_internal.h"

using namespace kv16::commdlg;

namespace {
std::deque<FindDialogAction>& Pending() {
    static auto& pending = *new std::deque<FindDialogAction>;  // never destroyed: a Stop at exit may still use it
    return pending;
}

// A user brings a covered dialog forward before clicking on it; a click
// that missed would leave the caller waiting for an effect that never comes.
void ScriptClickOn(HWND item, int16_t x, int16_t y) {
    if (WindowFromPoint(POINT{x, y}) != item) RaiseFindDialog(FindDialogWindow());
    for (InputKind kind : {InputKind::MouseDown, InputKind::MouseUp}) {
        InputEvent ev{kind};
        ev.x = x;
        ev.y = y;
        ScriptInput(ev);
    }
}

HWND ShownItem(int16_t id) {
    const HWND item = FindDialogItem(id);
    return item && IsWindowVisible(item) ? item : 0;
}

bool Play(const FindDialogAction& action) {
    switch (action.kind) {
    case FindDialogAction::Kind::Type: return ScriptFindDialogText(action.text);
    case FindDialogAction::Kind::MatchCase: return ScriptFindDialogMatchCase(action.on);
    case FindDialogAction::Kind::Press: return ScriptFindDialogPress(action.button);
    }
    return false;
}
}  // namespace

HWND FindDialogWindow() {
    const HWND latest = LatestFindDialog();
    return IsFindDialog(latest) ? latest : 0;
}

HWND FindDialogItem(int16_t id) {
    const HWND dialog = FindDialogWindow();
    return dialog ? GetDlgItem(dialog, id) : 0;
}

bool ScriptFindDialogText(const std::string& text) {
    const HWND edit = ShownItem(IDC_FIND_WHAT);
    if (!edit) return false;
    SetFocus(edit);
    SendMessage(edit, EM_SETSEL, 0, LPARAM(MAKELONG(0, 0xFFFF)));
    if (text.empty())
        ScriptKeyPress(VK_BACK);
    else
        ScriptText(text);
    return true;
}

bool ScriptFindDialogMatchCase(bool on) {
    const HWND box = ShownItem(IDC_MATCH_CASE);
    if (!box || (SendMessage(box, BM_GETCHECK, 0, 0) != 0) == on) return false;
    RECT r;
    GetWindowRect(box, &r);
    ScriptClickOn(box, int16_t(r.left + kCheckBoxSize / 2), int16_t((r.top + r.bottom) / 2));
    return true;
}

bool ScriptFindDialogPress(FindDialogButton button) {
    const int16_t id = button == FindDialogButton::FindNext ? IDC_FIND_NEXT
                       : button == FindDialogButton::Cancel ? IDC_FIND_CANCEL
                                                            : IDC_FIND_HELP;
    const HWND item = ShownItem(id);
    if (!item) return false;
    RECT r;
    GetWindowRect(item, &r);
    ScriptClickOn(item, int16_t((r.left + r.right) / 2), int16_t((r.top + r.bottom) / 2));
    return true;
}

void QueueFindDialogAction(const FindDialogAction& action) { Pending().push_back(action); }
size_t PendingFindDialogActions() { return Pending().size(); }
void ClearFindDialogActions() { Pending().clear(); }

bool PlayNextFindDialogAction() {
    if (!FindDialogWindow()) return false;
    while (!Pending().empty()) {
        const FindDialogAction action = Pending().front();
        Pending().pop_front();
        if (Play(action)) return true;
    }
    return false;
}

IdleHook FindDialogIdleHook(IdleHook next) {
    return [next = std::move(next)]() { return PlayNextFindDialogAction() || (next && next()); };
}
