// Patterns in the code page of the text shown: the platform's one setting
// (Windows-1252 or UTF-8), which the last load of the main file chose. A
// pattern holds text in the code page it was typed in; it is matched in the
// one shown, so that what the user typed finds the text as it is drawn.
#pragma once
#include <optional>
#include <string>

#include "pattern.h"

bool ShownTextIsLatin1();
// `spec` read as text of the code page now shown: its text converted when it
// was typed for the other one. Nothing when it holds characters that
// Windows-1252 does not have.
std::optional<logscan::PatternSpec> InShownCode(logscan::PatternSpec spec);
// A pattern typed in the platform's code page, as typed and as the control holds text.
logscan::PatternSpec TypedSpec(std::string text, bool literal, bool ignoreCase);
