/*
 * Turns key presses and typed characters into the viewer's commands through one table, from which
 * the help texts are built too. Press tries the rows that hold in every mode, then chords pressed
 * twice, then the other rows; Type looks up characters. The outcome says what to hand to the
 * control, what to post and what to run at once. A row's needs are split: those in kKeyNeeds
 * decide whether a key binds, the rest are left to MayRun. Where several rows fit a single press,
 * the first in the table wins, so their order matters.
 */
#include "command_table.h"

#include <algorithm>
#include <array>
#include <utility>

#include "kv16/user.h"
#include "text_wrap.h"

namespace {

constexpr UINT kKeyA = 'A', kKeyB = 'B', kKeyC = 'C', kKeyD = 'D', kKeyF = 'F', kKeyG = 'G', kKeyO = 'O';
constexpr UINT kKeyR = 'R', kKeyU = 'U', kKeyW = 'W';
// Function keys have consecutive codes, so F3 is two past VK_F1.
constexpr UINT kF3 = VK_F1 + 2, kF5 = VK_F1 + 4, kF12 = VK_F1 + 11;

constexpr Chord kNoChord{};

// In the order of the help: the control's own keys, moving, searching, the
// file, and the questions' keys.
constexpr std::array kTable = {
    CommandRow{kControlKey, {Key(VK_UP), Key(VK_DOWN)}, 0, kBrowsing, kNeedsNothing, Delivery::Pass, false,
               "one line up or down"},
    CommandRow{kControlKey, {Key(VK_PRIOR), Key(VK_NEXT)}, 0, kBrowsing, kNeedsNothing, Delivery::Pass, false,
               "a page up or down"},
    CommandRow{kPageUp, {Ctrl(kKeyB)}, 'b', kBrowsing, kNeedsNothing, Delivery::Post, false, "a page up"},
    CommandRow{kPageDown, {}, ' ', kBrowsing, kNeedsNothing, Delivery::Post, false, "a page down"},
    CommandRow{kControlKey, {Key(VK_HOME), Key(VK_END)}, 0, kBrowsing, kNeedsNothing, Delivery::Pass, false,
               "the first line; the last page"},
    CommandRow{kFirstLine, {}, 'g', kBrowsing, kNeedsLines, Delivery::Post, true, "the first line"},
    CommandRow{kLastLine, {}, 'G', kBrowsing, kNeedsLines, Delivery::Post, true,
               "the last page (a search then starts at the end)"},
    CommandRow{kControlKey, {Key(VK_LEFT), Key(VK_RIGHT)}, 0, kBrowsing, kNeedsNothing, Delivery::Pass, false,
               "ten columns left or right"},
    CommandRow{kGoToLinePrompt, {Ctrl(kKeyG)}, 0, kBrowsing, kNeedsNothing, Delivery::Post, false,
               "go to a line (asked in the status bar): 0 is line 1, a line past the end the last page; a search "
               "starts from there"},
    CommandRow{kFind, {Ctrl(kKeyF)}, 0, kBrowsing, kNeedsNothing, Delivery::Post, true,
               "the Find dialog (Find Next searches forward; a text that is not there is reported and beeps)"},
    CommandRow{kFindNext, {Unshifted(kF3)}, 0, kBrowsing, kNeedsNothing, Delivery::Post, false,
               "the next occurrence of the Find dialog's text (after / or ?, the text of the last hit)"},
    CommandRow{kFindPrevious, {Shift(kF3)}, 0, kBrowsing, kNeedsNothing, Delivery::Post, false,
               "the previous occurrence of the Find dialog's text (same case rule as the forward search)"},
    // Regular-expression search: patterns asked in the status bar, found off the window's thread.
    CommandRow{kSearchPrompt, {}, '/', kBrowsing, kNeedsNothing, Delivery::Post, false,
               "search forward for a pattern asked in the status bar (a regular expression, or literal text)"},
    CommandRow{kSearchBackPrompt, {}, '?', kBrowsing, kNeedsNothing, Delivery::Post, false,
               "search backward for a pattern asked in the status bar"},
    CommandRow{kRepeatSearch, {}, 'n', kBrowsing, kNeedsNothing, Delivery::Post, false,
               "the next match of the last search, the same way (after F3 or the dialog, of its text)"},
    CommandRow{kRepeatSearchBack, {}, 'N', kBrowsing, kNeedsNothing, Delivery::Post, false,
               "the next match of the last search, the other way"},
    CommandRow{kToggleLiteral, {Ctrl(kKeyR)}, 0, kBrowsing | kAsking, kNeedsNothing, Delivery::Now, false,
               "patterns as regular expressions or as literal text (in the filter prompt, the filter's)"},
    CommandRow{kToggleCase, {Ctrl(kKeyA)}, 0, kBrowsing | kAsking, kNeedsNothing, Delivery::Now, false,
               "patterns match case, or any case, Unicode letters folded (in the filter prompt, the filter's)"},
    CommandRow{kCancelSearch, {Key(VK_ESCAPE)}, 0, kBrowsing, kNeedsSearchRunning, Delivery::Now, false,
               "cancel the running search"},
    CommandRow{kCopy, {Ctrl(VK_INSERT), Ctrl(kKeyC)}, 0, kBrowsing, kNeedsNothing, Delivery::Pass, false,
               "copy the selection to the desktop clipboard"},
    CommandRow{kOpenPrompt, {Ctrl(kKeyO)}, 0, kBrowsing, kNeedsNothing, Delivery::Post, false,
               "open another file (its name asked in the status bar); dropping a file opens it too (an open Find "
               "dialog closes first)"},
    CommandRow{kReload, {Key(kF5)}, 0, kBrowsing, kNeedsFileName, Delivery::Post, false,
               "reload the file, keeping the top line and the selection (where it still lies in the file)"},
    CommandRow{kFollow, {}, 'F', kBrowsing, kNeedsNothing, Delivery::Post, false, "follow mode on or off"},
    CommandRow{kFollow, {Twice(Key(VK_END))}, 0, kBrowsing, kNeedsNotFollowing, Delivery::AlsoPost, false,
               "follow mode on"},
    CommandRow{kSnapshot, {Key(kF12)}, 0, kEverywhere, kNeedsSnapshotPath, Delivery::Post, false,
               "with --snapshot PATH.png, write the screen now as PATH-1.png, PATH-2.png, ..."},
    CommandRow{kAnswerPrompt, {AnyModifiers(VK_RETURN)}, 0, kAsking, kNeedsNothing, Delivery::Now, true,
               "answer the question in the status bar"},
    CommandRow{kPromptBackspace, {AnyModifiers(VK_BACK)}, 0, kAsking, kNeedsNothing, Delivery::Now, false,
               "take back the last character of the answer"},
    CommandRow{kCancelPrompt, {AnyModifiers(VK_ESCAPE)}, 0, kAsking, kNeedsNothing, Delivery::Now, false,
               "close the question in the status bar"},
    CommandRow{kCloseFind, {Key(VK_ESCAPE)}, 0, kFinding, kNeedsControlFocus, Delivery::Now, false,
               "close the Find dialog"},
    // The results view (filter).
    CommandRow{kFilterPrompt, {}, '&', kBrowsing, kNeedsLines, Delivery::Post, false,
               "the results view: every line that matches a pattern (asked in the status bar), each with its line "
               "number; AND, OR, NOT in capitals combine patterns: error AND NOT (retry OR timeout)"},
    CommandRow{kCancelFilter, {Key(VK_ESCAPE)}, 0, kBrowsing, kNeedsFilterRunning, Delivery::Post, false,
               "stop the filter (the lines found so far stay)"},
    CommandRow{kJumpToResult, {AnyModifiers(VK_RETURN)}, 0, kBrowsing, kNeedsResultsFocus, Delivery::Post, true,
               "in the results view: show the selected result's line (or the top one's) selected in the main "
               "view; a double-click on a result does it too"},
    CommandRow{kSwitchView, {Key(VK_TAB)}, 0, kBrowsing, kNeedsResultsOpen, Delivery::Post, false,
               "the keyboard to the other view (main or results)"},
    CommandRow{kSplitterUp, {Ctrl(VK_UP)}, 0, kBrowsing, kNeedsResultsOpen, Delivery::Post, false,
               "the results view a row taller; dragging the bar above it moves it too"},
    CommandRow{kSplitterDown, {Ctrl(VK_DOWN)}, 0, kBrowsing, kNeedsResultsOpen, Delivery::Post, false,
               "the results view a row shorter"},
    CommandRow{kCloseResults, {Ctrl(kKeyW)}, 0, kBrowsing, kNeedsResultsOpen, Delivery::Post, false,
               "close the results view"},
    CommandRow{kQuit, {}, 'q', kBrowsing, kNeedsNothing, Delivery::Post, false,
               "quit (Escape does not: it closes what is open)"},
    // The navigation of pagers: counts, half pages, marks, the margin, help.
    CommandRow{kCount0, {}, '0', kBrowsing, kNeedsNothing, Delivery::Post, false,
               "a count N for the next key: N% goes N percent into the file, Ng and NG to line N, Nj and Nk N "
               "lines"},
    CommandRow{ViewerCommand(kCount0 + 1), {}, '1', kBrowsing, kNeedsNothing, Delivery::Post, false, ""},
    CommandRow{ViewerCommand(kCount0 + 2), {}, '2', kBrowsing, kNeedsNothing, Delivery::Post, false, ""},
    CommandRow{ViewerCommand(kCount0 + 3), {}, '3', kBrowsing, kNeedsNothing, Delivery::Post, false, ""},
    CommandRow{ViewerCommand(kCount0 + 4), {}, '4', kBrowsing, kNeedsNothing, Delivery::Post, false, ""},
    CommandRow{ViewerCommand(kCount0 + 5), {}, '5', kBrowsing, kNeedsNothing, Delivery::Post, false, ""},
    CommandRow{ViewerCommand(kCount0 + 6), {}, '6', kBrowsing, kNeedsNothing, Delivery::Post, false, ""},
    CommandRow{ViewerCommand(kCount0 + 7), {}, '7', kBrowsing, kNeedsNothing, Delivery::Post, false, ""},
    CommandRow{ViewerCommand(kCount0 + 8), {}, '8', kBrowsing, kNeedsNothing, Delivery::Post, false, ""},
    CommandRow{kCount9, {}, '9', kBrowsing, kNeedsNothing, Delivery::Post, false, ""},
    CommandRow{kPercent, {}, '%', kBrowsing, kNeedsLines, Delivery::Post, true,
               "N percent into the file (the count before it; none: the first line)"},
    CommandRow{kLineDown, {}, 'j', kBrowsing, kNeedsNothing, Delivery::Post, false, "one line down (N lines)"},
    CommandRow{kLineUp, {}, 'k', kBrowsing, kNeedsNothing, Delivery::Post, false, "one line up (N lines)"},
    CommandRow{kHalfPageDown, {Ctrl(kKeyD)}, 'd', kBrowsing, kNeedsLines, Delivery::Post, false,
               "half a page down"},
    CommandRow{kHalfPageUp, {Ctrl(kKeyU)}, 'u', kBrowsing, kNeedsLines, Delivery::Post, false, "half a page up"},
    CommandRow{kSetMarkPrompt, {}, 'm', kBrowsing, kNeedsLines, Delivery::Post, true,
               "m and a letter: mark the top line (marks stay over a reload, not over opening another file)"},
    CommandRow{kGoToMarkPrompt, {}, '\'', kBrowsing, kNeedsLines, Delivery::Post, true,
               "' and a letter: back to the line marked with it"},
    CommandRow{kToggleLineNumbers, {}, '#', kBrowsing, kNeedsNothing, Delivery::Post, false,
               "line numbers beside the text on or off (as less -N)"},
    CommandRow{kHelpScreen, {}, 'h', kBrowsing, kNeedsNothing, Delivery::Post, false,
               "this list of keys on the screen (space pages on; any other key closes it)"},
    CommandRow{kPromptOlder, {AnyModifiers(VK_UP)}, 0, kAsking, kNeedsNothing, Delivery::Now, false,
               "in a search question: the text searched for before (kept across runs)"},
    CommandRow{kPromptNewer, {AnyModifiers(VK_DOWN)}, 0, kAsking, kNeedsNothing, Delivery::Now, false,
               "in a search question: a newer text searched for"},
    // Sources: colour sequences.
    CommandRow{kToggleEscapes, {}, 'E', kBrowsing, kNeedsFileName, Delivery::Post, true,
               "colour sequences (ESC [ ... m) hidden, as they are by default, or shown as they are"},
    // Posted by the program.
    CommandRow{kOpenDropped, {}, 0, kEverywhere, kNeedsFindClosed, Delivery::Post, true, ""},
    CommandRow{kPollFile, {}, 0, kEverywhere, kNeedsFileName | kNeedsFindClosed, Delivery::Post, false, ""},
    CommandRow{kPollResults, {}, 0, kEverywhere, kNeedsFindClosed, Delivery::Post, false, ""},
    CommandRow{kPollWorkers, {}, 0, kEverywhere, kNeedsNothing, Delivery::Post, false, ""},
    CommandRow{kOverviewClick, {}, 0, kEverywhere, kNeedsLines | kNeedsFindClosed, Delivery::Post, true, ""},
    // The window on the file (posted by the program).
    CommandRow{kWatchFile, {}, 0, kEverywhere, kNeedsFileName | kNeedsFindClosed, Delivery::Post, false, ""},
    CommandRow{kKeepWindow, {}, 0, kEverywhere, kNeedsFileName | kNeedsFindClosed, Delivery::Post, false, ""},
    CommandRow{kHoldTail, {}, 0, kEverywhere, kNeedsFileName | kNeedsFindClosed, Delivery::Post, false, ""},
};

// Any fits a modifier in either state, On needs it held, and every other value needs it released.
bool Holds(Mod mod, bool held) { return mod == Mod::Any || (mod == Mod::On) == held; }

// A key binds when the row covers the current mode, its key needs are met and one of its chords
// matches. Needs outside kKeyNeeds do not free the key: it stays bound to the command, and MayRun
// answers for them. Chord slots with vk 0 are empty. The twice flag must be equal, so a single End
// never finds the row that asks for End twice.
bool Binds(const CommandRow& row, const KeyPress& key, const ViewerState& state, bool twice) {
    if ((row.modes & state.CurrentMode()) == 0 || !state.Meets(row.needs & kKeyNeeds)) return false;
    return std::any_of(std::begin(row.chords), std::end(row.chords),
                       [&](const Chord& c) { return c.vk != 0 && c.twice == twice && c.Matches(key); });
}

// The two passes share no row: one takes rows whose modes equal kEverywhere exactly, the other all
// the rest. Within a pass table order decides. When a search and a filter both run, Escape cancels
// the search, whose row comes first.
const CommandRow* Lookup(const KeyPress& key, const ViewerState& state, bool everywhere) {
    for (const CommandRow& row : kTable)
        if ((row.modes == kEverywhere) == everywhere && Binds(row, key, state, false)) return &row;
    return nullptr;
}

// Passed keys go on for press and release alike, so the control sees both halves. Commands are
// given on the press only, or one keystroke would run them twice.
KeyOutcome Apply(const CommandRow& row, const KeyPress& key) {
    KeyOutcome out;
    switch (row.delivery) {
    // Both copy chords reach the control as the Insert key, so Ctrl+C acts there as Ctrl+Insert.
    case Delivery::Pass: out.deliver = row.command == kCopy ? UINT(VK_INSERT) : key.virtualKey; break;
    case Delivery::Post:
        if (key.down) out.post = row.command;
        break;
    case Delivery::Now:
        if (key.down) out.now = row.command;
        break;
    // Nothing to do for a single press: the one row with this delivery has a chord pressed twice,
    // which KeyMap::Press posts itself.
    case Delivery::AlsoPost: break;
    }
    return out;
}

// Keys without a case here and outside F1 to F12 are shown as the character of their code, which
// suits letters and digits; a chord on another key needs its own case.
std::string KeyName(UINT vk) {
    switch (vk) {
    case VK_UP: return "Up";
    case VK_DOWN: return "Down";
    case VK_LEFT: return "Left";
    case VK_RIGHT: return "Right";
    case VK_PRIOR: return "Page Up";
    case VK_NEXT: return "Page Down";
    case VK_HOME: return "Home";
    case VK_END: return "End";
    case VK_INSERT: return "Insert";
    case VK_ESCAPE: return "Escape";
    case VK_RETURN: return "Enter";
    case VK_BACK: return "Backspace";
    case VK_TAB: return "Tab";
    default: break;
    }
    if (vk >= VK_F1 && vk <= kF12) return std::string(1, 'F') + std::to_string(vk - VK_F1 + 1);
    return std::string(1, char(vk));
}

// Only modifiers that must be held are named; one that may be either way leaves no trace in the
// help.
std::string ChordName(const Chord& c) {
    std::string name = c.ctrl == Mod::On ? "Ctrl+" : "";
    if (c.alt == Mod::On) name += "Alt+";
    if (c.shift == Mod::On) name += "Shift+";
    return name + KeyName(c.vk) + (c.twice ? " twice" : "");
}

// "Ctrl+Insert, Ctrl+C" or "F3, `n`"; backquotes only in Markdown.
std::string KeysOf(const CommandRow& row, bool markdown) {
    std::string keys;
    const auto add = [&keys](const std::string& name) { keys += (keys.empty() ? "" : ", ") + name; };
    for (const Chord& c : row.chords)
        if (c.vk != 0) add(ChordName(c));
    // The row of 0 speaks for all ten digits, since those of 1 to 9 have no help text and are not
    // listed.
    if (row.command == kCount0) add(markdown ? "`0`-`9`" : "0-9");
    else if (row.typed == ' ') add("space");
    else if (row.typed != 0) add(markdown ? std::string{'`', row.typed, '`'} : std::string(1, row.typed));
    return keys;
}

// An empty help text keeps a row out of both help lists, as for the commands the program posts. It
// must not be null, as its first character is read.
bool Listed(const CommandRow& row) { return row.help[0] != '\0'; }

}  // namespace

// All three modifiers are tested, including those the chord wants released. Whether the key goes
// down or up is not, so a release finds the same row as its press if modifiers and state are
// unchanged.
bool Chord::Matches(const KeyPress& key) const {
    return key.virtualKey == vk && Holds(ctrl, key.ctrl) && Holds(shift, key.shift) && Holds(alt, key.alt);
}

// Each bit in needs must have its fact true; facts not asked for are ignored, so an empty set is
// met in any state. A Need without an entry in this list would count as met, so a new one must be
// added here. Two entries are negated, because their needs ask that following is off or the Find
// dialog is closed.
bool ViewerState::Meets(uint16_t needs) const {
    const std::pair<Need, bool> facts[] = {
        {kNeedsSnapshotPath, snapshotPath}, {kNeedsControlFocus, controlFocus}, {kNeedsNotFollowing, !following},
        {kNeedsFileName, fileName},         {kNeedsLines, lines},               {kNeedsFindClosed, !finding},
        {kNeedsResultsOpen, resultsOpen},   {kNeedsResultsFocus, resultsFocus}, {kNeedsFilterRunning, filterRunning},
        {kNeedsSearchRunning, searching},
    };
    return std::all_of(std::begin(facts), std::end(facts),
                       [needs](const auto& fact) { return (needs & fact.first) == 0 || fact.second; });
}

std::span<const CommandRow> CommandTable() { return kTable; }

// Several rows can share a command, and the first is returned. For kFollow that is the row of F,
// which needs nothing, not the row of End pressed twice, which needs following to be off.
const CommandRow* RowOf(ViewerCommand command) {
    for (const CommandRow& row : kTable)
        if (row.command == command) return &row;
    return nullptr;
}

// Checks the needs that Binds leaves out, against the state passed in now rather than the one at
// the key press. A command without a row has no needs to fail and may run.
bool MayRun(ViewerCommand command, const ViewerState& state) {
    const CommandRow* row = RowOf(command);
    return !row || state.Meets(row->needs & ~kKeyNeeds);
}

KeyOutcome KeyMap::Press(const KeyPress& key, const ViewerState& state) {
    // A key taken here returns before previous_ is touched. If F12 is taken between two presses of
    // End, they still count as a pair.
    if (const CommandRow* row = Lookup(key, state, true)) return Apply(*row, key);
    const Mode mode = state.CurrentMode();
    KeyOutcome out;
    // Releases are left out, or the release of the first press would break the pair. Any other
    // press that gets here while browsing does break it, as it replaces previous_.
    if (mode == kBrowsing && key.down) {
        // A chord pressed twice counts once: a third press starts again.
        bool twice = false;
        // Both presses must bind to the same row. The earlier one is tested against the present
        // state, not the state it was made in.
        for (const CommandRow& row : kTable)
            if (previous_ && Binds(row, *previous_, state, true) && Binds(row, key, state, true)) {
                out.post = row.command;
                twice = true;
            }
        previous_ = twice ? std::nullopt : std::optional<KeyPress>(key);
    }
    if (const CommandRow* row = Lookup(key, state, false)) {
        // The second press of a pair still does what the key does alone. For End twice the control
        // gets End again and goes to the last page, and kFollow is posted with it. A command from
        // the pair replaces one that the single press would post.
        const KeyOutcome taken = Apply(*row, key);
        return {taken.deliver, out.post != kCommandNone ? out.post : taken.post, taken.now};
    }
    // Keys that are no command's: the control's while browsing or finding,
    // the question's (and so nobody's) while asking.
    out.deliver = mode == kAsking ? 0 : key.virtualKey;
    // A command posted by a pair is kept here too, for a chord that has no row of its own when
    // pressed once.
    return out;
}

// While a question is open, all text belongs to it, so letters such as q or n can be typed in an
// answer. In the Find dialog no text becomes a command.
TextOutcome KeyMap::Type(const std::string& ansi, const ViewerState& state) const {
    switch (state.CurrentMode()) {
    case kFinding: return {};
    case kAsking: return {TextFate::Prompt, kCommandNone};
    default: break;
    }
    // Commands are single bytes; empty text and characters of several bytes are none.
    if (ansi.size() != 1) return {};
    // The comparison is exact, which keeps n and N, or g and G, apart. Unlike Press, this looks at
    // no needs, so the command is returned whatever the state, and MayRun has to be asked about
    // it.
    for (const CommandRow& row : kTable)
        if (row.typed == ansi[0] && (row.modes & kBrowsing) != 0) return {TextFate::Command, row.command};
    return {};
}

// Gives two columns, keys and help, with long help texts wrapped under their own column. Rows keep
// the table's order, so moving a row moves it in the help as well.
std::string KeyHelpText() {
    constexpr size_t kKeysColumn = 25, kHelpWidth = 64;
    // Every byte counts as one column, which holds as long as the help texts stay plain ASCII.
    const MeasureText characters = [](std::string_view piece) { return int(piece.size()); };
    std::string text;
    for (const CommandRow& row : kTable) {
        if (!Listed(row)) continue;
        std::string line = "  " + KeysOf(row, false);
        for (const std::string& part : WrapText(row.help, int(kHelpWidth), size_t(-1), characters)) {
            // Pads the keys to 25 characters, or by one space if they are longer: "  Up, Down" has
            // 10 and gets 15 spaces, while 26 would become 27. On wrapped lines the text is empty,
            // so 25 spaces line up the next part.
            line.resize(std::max(line.size() + 1, kKeysColumn), ' ');
            text += line + part + "\n";
            line.clear();
        }
    }
    return text;
}

// Gives only the body rows of the table, without its heading. A | in a help text or as a typed key
// would split a cell; no row has one, and a new row must keep to that.
std::string KeyTableMarkdown() {
    std::string text;
    for (const CommandRow& row : kTable)
        if (Listed(row)) text += "| " + KeysOf(row, true) + " | " + row.help + " |\n";
    return text;
}
