/*
 * Carries out the script commands that scroll the current control or change a system colour. The
 * two scroll commands share ScrollCommand and differ only in the message they pass. Arguments are
 * checked first, and a bad one ends in ScriptError before anything is sent or set; after the
 * change the host is pumped, so queued follow-up work runs within the same script line.
 */
#include "scroll_color_commands.h"

#include <array>
#include <string_view>

#include "kv16/user.h"
#include "kvhost/host.h"
#include "script_runner.h"

namespace {

struct ScrollCodeName {
    std::string_view name;
    UINT code;
    // Kept from vscroll only: "hscroll LineUp" is accepted, while "vscroll LineLeft" is an unknown
    // scroll code.
    bool horizontalOnly;
};

constexpr std::array kScrollCodes = {
    ScrollCodeName{"LineUp", SB_LINEUP, false},       ScrollCodeName{"LineDown", SB_LINEDOWN, false},
    ScrollCodeName{"PageUp", SB_PAGEUP, false},       ScrollCodeName{"PageDown", SB_PAGEDOWN, false},
    ScrollCodeName{"ThumbPosition", SB_THUMBPOSITION, false},
    ScrollCodeName{"ThumbTrack", SB_THUMBTRACK, false},
    ScrollCodeName{"Top", SB_TOP, false},             ScrollCodeName{"Bottom", SB_BOTTOM, false},
    ScrollCodeName{"EndScroll", SB_ENDSCROLL, false}, ScrollCodeName{"LineLeft", SB_LINELEFT, true},
    ScrollCodeName{"LineRight", SB_LINERIGHT, true},  ScrollCodeName{"PageLeft", SB_PAGELEFT, true},
    ScrollCodeName{"PageRight", SB_PAGERIGHT, true},
};

void ScrollCommand(ScriptRunner& r, const ScriptLine& line, UINT message) {
    kvhost::Control* c = r.Current();
    if (!c) return r.ScriptError(line, "no current control");
    const std::string& name = line.tokens[1].text;
    const ScrollCodeName* found = nullptr;
    for (const ScrollCodeName& code : kScrollCodes)
        if (code.name == name && (message == WM_HSCROLL || !code.horizontalOnly)) found = &code;
    if (!found) return r.ScriptError(line, "unknown scroll code " + name);
    // Sent as 0 when the script gives no position.
    int32_t position = 0;
    if (line.tokens.size() > 2 && !r.Number(line, 2, &position)) return;
    // The position travels in the low 16-bit word of lParam, so 65535 is the highest; 65536 would
    // wrap to 0.
    if (position < 0 || position > 0xFFFF) return r.ScriptError(line, "scroll position out of range");
    SendMessage(c->Window(), message, WPARAM(found->code), LPARAM(MAKELONG(WORD(position), 0)));
    kvhost::Host::Instance().Pump();
}

}  // namespace

void VScrollCommand(ScriptRunner& r, const ScriptLine& line) { ScrollCommand(r, line, WM_VSCROLL); }
void HScrollCommand(ScriptRunner& r, const ScriptLine& line) { ScrollCommand(r, line, WM_HSCROLL); }

void SysColorCommand(ScriptRunner& r, const ScriptLine& line) {
    int32_t index = 0, value = 0;
    if (!r.Number(line, 1, &index) || !r.Number(line, 2, &value)) return;
    if (index < 0 || index >= SYSCOLOR_COUNT) return r.ScriptError(line, "system colour index out of range");
    // A COLORREF holds red in its low byte: 255 is pure red and 0xFF0000 pure blue.
    if (value < 0 || value > 0xFFFFFF) return r.ScriptError(line, "colour value out of range");
    const int indices[1] = {int(index)};
    const COLORREF values[1] = {COLORREF(value)};
    SetSysColors(1, indices, values);
    kvhost::Host::Instance().Pump();
}
