// Session-script commands of the end user at the Find dialog, the right
// double-click, and the transcript lines of help calls.
#pragma once

class ScriptRunner;
class Transcript;
struct ScriptLine;

// dialog type "TEXT" | dialog check MatchCase on|off | dialog press FindNext|Cancel|Help:
// queued; the dialog's message loop plays them in order when it runs dry.
void DialogCommand(ScriptRunner& runner, const ScriptLine& line);
// rdblclick X Y: a right-button double-click at client coordinates of the current control.
void RightDoubleClickCommand(ScriptRunner& runner, const ScriptLine& line);

// From now on queued dialog actions are played, a dialog left with none is
// cancelled (`dialog cancelled by script end`) and every help call prints
// `help REQUEST KEY "FILE"`. Undone by RemoveDialogAndHelpHooks.
void InstallDialogAndHelpHooks(Transcript& transcript);
void RemoveDialogAndHelpHooks();
