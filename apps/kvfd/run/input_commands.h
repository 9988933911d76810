// Session-script commands of the end user: keys, the left mouse button and
// a look at the clipboard. Input goes through the platform's scripted input
// and reaches the control through the message queue.
#pragma once

class ScriptRunner;
struct ScriptLine;

// key KEY [xN]: KEY is a name (Up, PageDown, Insert, ...) or one character,
// with Ctrl+, Shift+ or Alt+ prefixes held down; xN presses it N times.
void KeyCommand(ScriptRunner& runner, const ScriptLine& line);
// mouse down|move|up X Y at client coordinates of the current control.
void MouseCommand(ScriptRunner& runner, const ScriptLine& line);
// clipboard: prints clipboard = "TEXT" or clipboard = none.
void ClipboardCommand(ScriptRunner& runner, const ScriptLine& line);
