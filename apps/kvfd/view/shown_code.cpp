/*
 * Compares a pattern's encoding flag with the process code page and converts the text only when
 * they differ.
 */
#include "shown_code.h"

#include "cp1252_utf8.h"
#include "kv16/gdi.h"

bool ShownTextIsLatin1() { return GetACP() != CP_UTF8; }

std::optional<logscan::PatternSpec> InShownCode(logscan::PatternSpec spec) {
    const bool latin1 = ShownTextIsLatin1();
    if (spec.latin1 == latin1) return spec;
    if (latin1) {
        std::string ansi = Utf8ToAnsi(spec.text);
        // Loss is caught by converting back: 'é' returns as the same two bytes, a Greek letter
        // does not.
        if (AnsiToUtf8(ansi) != spec.text) return std::nullopt;  // some character became '?'
        spec.text = std::move(ansi);
    } else {
        spec.text = AnsiToUtf8(spec.text);
    }
    spec.latin1 = latin1;
    return spec;
}

logscan::PatternSpec TypedSpec(std::string text, bool literal, bool ignoreCase) {
    logscan::PatternSpec spec{std::move(text), literal, ignoreCase};
    spec.latin1 = ShownTextIsLatin1();
    return spec;
}
