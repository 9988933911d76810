/*
 * Turns script lines into actions at the Find dialog and right double-clicks, and writes help
 * calls to the transcript. DialogCommand only checks and queues an action; the idle hook plays it
 * later, while the dialog is open, and falls back on CancelAtScriptEnd when none is left. The
 * callbacks get no runner, so they share the transcript through a file-wide pointer. It has to be
 * installed before a session and removed before the transcript goes away.
 */
#include "dialog_commands.h"

#include <string>

#include "kv16/commdlg.h"
#include "kv16/screen.h"
#include "kv16/user.h"
#include "kvrun300.h"
#include "script_runner.h"

namespace {

// Not owned; set only between the install and remove calls below.
Transcript* helpTranscript = nullptr;
// The dialog the script's end has already pressed Cancel on.
HWND cancelledDialog = 0;

bool ParseButton(const std::string& word, FindDialogButton* button) {
    if (word == "FindNext") *button = FindDialogButton::FindNext;
    else if (word == "Cancel") *button = FindDialogButton::Cancel;
    else if (word == "Help") *button = FindDialogButton::Help;
    else return false;
    return true;
}

// No action is left while a dialog waits: the script's user cancels it. A
// press that cannot land (the dialog covered by another window) is made
// through the button's command instead, so that no script hangs.
bool CancelAtScriptEnd() {
    const HWND dialog = FindDialogWindow();
    if (!dialog) return false;
    // Being asked again about the same dialog means that the press did not close it, so the
    // command is sent straight to it.
    if (dialog == cancelledDialog) {
        SendMessage(dialog, WM_COMMAND, IDCANCEL, LPARAM(MAKELONG(FindDialogItem(IDC_FIND_CANCEL), BN_CLICKED)));
        return true;
    }
    // Noted before the press, so that a second call takes the branch above and the transcript gets
    // its line once.
    cancelledDialog = dialog;
    if (helpTranscript) helpTranscript->Line("dialog cancelled by script end");
    // A press that fails at once calls this function again, which then finds the dialog already
    // noted.
    return ScriptFindDialogPress(FindDialogButton::Cancel) || CancelAtScriptEnd();
}

void PrintHelpCall(const HelpCall& call, void*) {
    if (!helpTranscript) return;
    helpTranscript->Line("help " + std::to_string(call.request) + " " + std::to_string(call.classKey) + " " +
                         kvhost::QuoteText(call.file));
}

}  // namespace

void DialogCommand(ScriptRunner& r, const ScriptLine& line) {
    const std::string& verb = line.tokens[1].text;
    const size_t words = line.tokens.size();
    FindDialogAction action;
    // The text must be quoted, so a bare word after type is an error.
    if (verb == "type" && words == 3 && line.tokens[2].quoted) {
        action.kind = FindDialogAction::Kind::Type;
        action.text = line.tokens[2].text;
    } else if (verb == "check" && words == 4 && line.tokens[2].text == "MatchCase" &&
               (line.tokens[3].text == "on" || line.tokens[3].text == "off")) {
        action.kind = FindDialogAction::Kind::MatchCase;
        action.on = line.tokens[3].text == "on";
    } else if (verb == "press" && words == 3 && ParseButton(line.tokens[2].text, &action.button)) {
        // ParseButton has already filled in action.button as part of the condition.
        action.kind = FindDialogAction::Kind::Press;
    } else {
        return r.ScriptError(line, "dialog needs type \"TEXT\", check MatchCase on|off or press FindNext|Cancel|Help");
    }
    if (r.AllowInput(1)) QueueFindDialogAction(action);
}

void RightDoubleClickCommand(ScriptRunner& r, const ScriptLine& line) {
    kvhost::Control* c = r.Current();
    if (!c) return r.ScriptError(line, "no current control");
    int32_t x, y;
    if (!r.Number(line, 1, &x) || !r.Number(line, 2, &y)) return;
    // Checked before the narrowing below, where 40000 would turn into -25536.
    if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX)
        return r.ScriptError(line, "coordinates beyond 16 bits");
    // Asks for the four events together, so a double-click is played whole or not at all.
    if (!r.AllowInput(4)) return;
    // The second press of a double-click arrives as MouseDblClk in place of another MouseDown.
    for (InputKind kind : {InputKind::MouseDown, InputKind::MouseUp, InputKind::MouseDblClk, InputKind::MouseUp})
        ScriptMouseAt(c->Window(), kind, int16_t(x), int16_t(y), MouseButton::Right);
    kvhost::Host::Instance().Pump();
}

IdleHook InstallDialogAndHelpHooks(Transcript& transcript) {
    helpTranscript = &transcript;
    // A later session may meet the same handle value again, and its dialog must not count as
    // cancelled already.
    cancelledDialog = 0;
    ClearFindDialogActions();
    SetHelpCallHook(&PrintHelpCall, nullptr);
    return FindDialogIdleHook(&CancelAtScriptEnd);
}

void RemoveDialogAndHelpHooks() {
    // The hook goes first, so no help call arrives once the pointer is cleared.
    SetHelpCallHook(nullptr, nullptr);
    ClearFindDialogActions();
    helpTranscript = nullptr;
}
