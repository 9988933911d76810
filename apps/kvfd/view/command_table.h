// The viewer's one table of commands: each with its keys (chords and a
// typed character), where those keys are its own, when it may run, how it
// runs and its help text. Every key the viewer takes is looked up here, and
// `kvfd view --help` and the README's key table are made from it.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "view_input.h"
#include "viewer_command.h"

// A modifier held, released, or either.
enum class Mod : uint8_t { Off, On, Any };

struct Chord {
    UINT vk = 0;  // 0: no chord
    Mod ctrl = Mod::Off, shift = Mod::Any, alt = Mod::Off;
    bool twice = false;  // pressed right after itself

    bool Matches(const KeyPress& key) const;
};

// Ctrl and Alt up, Shift either.
constexpr Chord Key(UINT vk) { return {vk, Mod::Off, Mod::Any, Mod::Off}; }
constexpr Chord Ctrl(UINT vk) { return {vk, Mod::On, Mod::Any, Mod::Any}; }
constexpr Chord Shift(UINT vk) { return {vk, Mod::Off, Mod::On, Mod::Off}; }
constexpr Chord Unshifted(UINT vk) { return {vk, Mod::Off, Mod::Off, Mod::Off}; }
constexpr Chord AnyModifiers(UINT vk) { return {vk, Mod::Any, Mod::Any, Mod::Any}; }
constexpr Chord Twice(Chord chord) { return chord.twice = true, chord; }

// Where the viewer is, which decides whose keys are whose.
enum Mode : uint8_t {
    kBrowsing = 1,  // neither of the two below
    kAsking = 2,    // a question is open in the status bar
    kFinding = 4,   // the Find dialog is open
    kEverywhere = kBrowsing | kAsking | kFinding,
};

// What must hold. The first three say whether a key is the command's (a key
// that is not looks further); the others whether the command runs when its
// turn comes (a key of a command that may not run is still taken).
enum Need : uint16_t {
    kNeedsNothing = 0,
    kNeedsSnapshotPath = 1,  // --snapshot was given
    kNeedsControlFocus = 2,  // the control, not the Find dialog, has the keyboard
    kNeedsNotFollowing = 4,
    kNeedsFileName = 8,      // a file was named (it may not have loaded)
    kNeedsLines = 16,        // a loaded file with lines
    kNeedsFindClosed = 32,
    // The results view (filter).
    kNeedsResultsOpen = 64,
    kNeedsResultsFocus = 128,   // the results view has the keyboard
    kNeedsFilterRunning = 256,
    kNeedsSearchRunning = 512,  // a search of the viewer's own has not answered yet
};
constexpr uint16_t kKeyNeeds = kNeedsSnapshotPath | kNeedsControlFocus | kNeedsNotFollowing | kNeedsResultsOpen |
                               kNeedsResultsFocus | kNeedsFilterRunning | kNeedsSearchRunning;

enum class Delivery : uint8_t {
    Post,      // the key is taken and the command posted, to run from the message loop
    Now,       // the key is taken and the command runs at once
    Pass,      // the key goes on to the control
    AlsoPost,  // the command is posted, and the key is looked up further
};

struct CommandRow {
    ViewerCommand command;
    Chord chords[2];
    char typed;  // 0: none
    uint8_t modes;
    uint16_t needs;
    Delivery delivery;
    bool clearsMessage;  // a new action: the last one's outcome is gone before it runs
    const char* help;    // empty: not listed
};

// The facts the table's conditions are asked about.
struct ViewerState {
    bool asking = false, finding = false;
    bool snapshotPath = false, controlFocus = true, following = false;
    bool fileName = false, lines = false;
    bool resultsOpen = false, resultsFocus = false, filterRunning = false;
    bool searching = false;

    Mode CurrentMode() const { return finding ? kFinding : asking ? kAsking : kBrowsing; }
    bool Meets(uint16_t needs) const;
};

std::span<const CommandRow> CommandTable();
// The first row of the command; null for none.
const CommandRow* RowOf(ViewerCommand command);
// Whether the command may run now.
bool MayRun(ViewerCommand command, const ViewerState& state);

// What becomes of a key press.
struct KeyOutcome {
    UINT deliver = 0;  // the key the platform gets; 0: none
    ViewerCommand post = kCommandNone, now = kCommandNone;
};

// What becomes of typed text.
enum class TextFate { Platform, Prompt, Command };
struct TextOutcome {
    TextFate fate = TextFate::Platform;
    ViewerCommand post = kCommandNone;
};

// The table applied to the user's keys; it remembers the last key for the
// chords pressed twice.
class KeyMap {
public:
    KeyOutcome Press(const KeyPress& key, const ViewerState& state);
    TextOutcome Type(const std::string& ansi, const ViewerState& state) const;

private:
    std::optional<KeyPress> previous_;  // the last key down while browsing
};

// "  KEYS   HELP" lines for --help.
std::string KeyHelpText();
// The rows of the README's key table, "| KEYS | HELP |" each.
std::string KeyTableMarkdown();
