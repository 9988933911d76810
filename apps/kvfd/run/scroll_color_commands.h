// Session-script commands that drive the view: the scroll bars and the
// system colour scheme.
#pragma once

class ScriptRunner;
struct ScriptLine;

// vscroll CODE [POS] / hscroll CODE [POS]: WM_VSCROLL or WM_HSCROLL to the
// current control with a scroll code by name (LineUp, PageDown,
// ThumbTrack, ...; LineLeft, LineRight, PageLeft, PageRight for the
// horizontal bar), then pump.
void VScrollCommand(ScriptRunner& runner, const ScriptLine& line);
void HScrollCommand(ScriptRunner& runner, const ScriptLine& line);
// syscolor INDEX VALUE: system colour 0..18 set to an RGB value, then pump.
void SysColorCommand(ScriptRunner& runner, const ScriptLine& line);
