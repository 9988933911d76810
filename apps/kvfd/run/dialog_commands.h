// Session-script commands of the end user at the Find dialog, the right
// double-click, and the transcript lines of help calls.
#pragma once
#include "kv16/frontend.h"

class ScriptRunner;
class Transcript;
struct ScriptLine;

// dialog type "TEXT" | dialog check MatchCase on|off | dialog press FindNext|Cancel|Help:
// queued; the dialog's message loop plays them in order when it runs dry.
void DialogCommand(ScriptRunner& runner, const ScriptLine& line);
// rdblclick X Y: a right-button double-click at client coordinates of the current control.
void RightDoubleClickCommand(ScriptRunner& runner, const ScriptLine& line);

// From now on every help call prints `help REQUEST KEY "FILE"`. Returns the
// session's idle hook: it plays queued dialog actions and cancels a dialog
// left with none (`dialog cancelled by script end`). Undone by
// RemoveDialogAndHelpHooks.
IdleHook InstallDialogAndHelpHooks(Transcript& transcript);
void RemoveDialogAndHelpHooks();
