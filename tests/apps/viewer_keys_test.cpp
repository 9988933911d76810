// The viewer's command table: what a key does in each of the viewer's
// modes, and the README's key table, which must be the table's own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "command_table.h"
#include "kv16/user.h"

namespace {

// Each test builds a ViewerState by hand, feeds a KeyMap one key press or one piece of text, and
// compares the outcome, so no window is needed. Down and Up make the keys, while At and the
// helpers named after the modes make the states. A KeyMap remembers earlier presses, so a test
// chooses between a fresh one for each case and one carried through a sequence. The later tests
// ask MayRun about states that gain one flag at a time, and compare the README's rows with
// KeyTableMarkdown as plain text.
constexpr UINT kF3 = VK_F1 + 2, kF12 = VK_F1 + 11;

KeyPress Down(UINT vk, bool ctrl = false, bool shift = false, bool alt = false) { return {vk, true, ctrl, shift, alt}; }

// Takes the press by value, so the caller's stays down and can be sent again. The modifiers are
// kept: the release of Ctrl+C must still carry Ctrl to be delivered as VK_INSERT like its press.
KeyPress Up(KeyPress key) {
    key.down = false;
    return key;
}

// The defaults describe plain browsing with the focus on the control, so a case names just what
// differs. Designated initializers must follow the order of these fields.
struct Where {
    bool asking = false, finding = false, controlFocus = true, snapshotPath = false;
};
ViewerState At(Where where) {
    ViewerState s;
    s.asking = where.asking;
    s.finding = where.finding;
    s.controlFocus = where.controlFocus;
    s.snapshotPath = where.snapshotPath;
    return s;
}
ViewerState Browsing() { return At({}); }
ViewerState Asking() { return At({.asking = true}); }
// Where has no field for a running search, so this state keeps ViewerState's own defaults for
// everything else.
ViewerState Searching() {
    ViewerState s;
    s.searching = true;
    return s;
}
// The focus decides who gets Escape: on the control it gives kCloseFind, elsewhere the key is
// delivered unchanged.
ViewerState Finding(bool controlFocus) { return At({.finding = true, .controlFocus = controlFocus}); }

// The same key is tried in several modes because the mode alone can change its fate. Ctrl+F posts
// kFind while browsing, yields nothing at all in a question, and is delivered as plain 'F' while
// the Find dialog is open.
TEST(CommandTable, EachKeyGoesWhereItsModeSays) {
    struct Case {
        const char* what;
        KeyPress key;
        ViewerState state;
        // The key code to hand on, which may differ from the one pressed; 0 means the key is used
        // up.
        UINT deliver;
        // A command is expected in one of these two fields, never in both, and a case that expects
        // one delivers no key.
        ViewerCommand post, now;
    } cases[] = {
        {"an arrow is the control's", Down(VK_DOWN), Browsing(), VK_DOWN, kCommandNone, kCommandNone},
        {"Ctrl+C copies as Ctrl+Insert", Down('C', true), Browsing(), VK_INSERT, kCommandNone, kCommandNone},
        {"its release too", Up(Down('C', true)), Browsing(), VK_INSERT, kCommandNone, kCommandNone},
        {"Ctrl+F opens Find", Down('F', true), Browsing(), 0, kFind, kCommandNone},
        {"with Shift as well", Down('F', true, true), Browsing(), 0, kFind, kCommandNone},
        {"a command's release is taken", Up(Down('F', true)), Browsing(), 0, kCommandNone, kCommandNone},
        {"F3 goes on", Down(kF3), Browsing(), 0, kFindNext, kCommandNone},
        {"Shift+F3 goes back", Down(kF3, false, true), Browsing(), 0, kFindPrevious, kCommandNone},
        {"Ctrl+F3 is nobody's", Down(kF3, true), Browsing(), kF3, kCommandNone, kCommandNone},
        {"Escape does not quit: q does", Down(VK_ESCAPE), Browsing(), VK_ESCAPE, kCommandNone, kCommandNone},
        {"while a search runs it cancels it", Down(VK_ESCAPE), Searching(), 0, kCommandNone, kCancelSearch},
        {"Ctrl+R toggles literal text", Down('R', true), Browsing(), 0, kCommandNone, kToggleLiteral},
        {"also in a question", Down('R', true), Asking(), 0, kCommandNone, kToggleLiteral},
        {"Ctrl+A toggles the case rule", Down('A', true), Asking(), 0, kCommandNone, kToggleCase},
        {"Alt+Escape does not", Down(VK_ESCAPE, false, false, true), Browsing(), VK_ESCAPE, kCommandNone, kCommandNone},
        {"F12 without a path is the control's", Down(kF12), Browsing(), kF12, kCommandNone, kCommandNone},
        {"F12 with one snaps", Down(kF12), At({.snapshotPath = true}), 0, kSnapshot, kCommandNone},
        {"even over the dialog", Down(kF12), At({.finding = true, .controlFocus = false, .snapshotPath = true}), 0, kSnapshot, kCommandNone},
        {"and a question", Down(kF12, false, true), At({.asking = true, .snapshotPath = true}), 0, kSnapshot, kCommandNone},
        {"Enter answers", Down(VK_RETURN), Asking(), 0, kCommandNone, kAnswerPrompt},
        {"Ctrl+Enter too", Down(VK_RETURN, true), Asking(), 0, kCommandNone, kAnswerPrompt},
        {"Escape cancels", Down(VK_ESCAPE), Asking(), 0, kCommandNone, kCancelPrompt},
        {"a question takes every key", Down(VK_LEFT), Asking(), 0, kCommandNone, kCommandNone},
        {"Up in it recalls an older search", Down(VK_UP), Asking(), 0, kCommandNone, kPromptOlder},
        {"Down a newer one", Down(VK_DOWN), Asking(), 0, kCommandNone, kPromptNewer},
        {"Ctrl+D is half a page down", Down('D', true), Browsing(), 0, kHalfPageDown, kCommandNone},
        {"Ctrl+U half a page up", Down('U', true), Browsing(), 0, kHalfPageUp, kCommandNone},
        {"Ctrl+B a page up", Down('B', true), Browsing(), 0, kPageUp, kCommandNone},
        {"and Ctrl+F", Down('F', true), Asking(), 0, kCommandNone, kCommandNone},
        {"the dialog's keys are its own", Down('F', true), Finding(true), 'F', kCommandNone, kCommandNone},
        {"Escape on the control closes it", Down(VK_ESCAPE), Finding(true), 0, kCommandNone, kCloseFind},
        {"Escape in it is its own", Down(VK_ESCAPE), Finding(false), VK_ESCAPE, kCommandNone, kCommandNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new map for each case keeps one row's presses from counting in the next. A release row
        // therefore has no press before it, and its outcome must follow from the key and the state
        // alone.
        KeyMap keys;
        const KeyOutcome out = keys.Press(c.key, c.state);
        EXPECT_EQ(out.deliver, c.deliver);
        EXPECT_EQ(out.post, c.post);
        EXPECT_EQ(out.now, c.now);
    }
}

// End twice follows (and End still goes to the control); a third End does
// not count again, another key between breaks the pair, and while
// following End is only End.
TEST(CommandTable, EndTwiceFollows) {
    // One map serves the whole test, since the pair is recognised from what it remembers between
    // calls. Reordering the presses changes what is tested.
    KeyMap keys;
    const ViewerState s = Browsing();
    const KeyPress end = Down(VK_END);
    EXPECT_EQ(keys.Press(end, s).post, kCommandNone);
    // The release between the two presses must not break the pair, or real typing could never
    // complete it.
    EXPECT_EQ(keys.Press(Up(end), s).post, kCommandNone);
    const KeyOutcome second = keys.Press(end, s);
    EXPECT_EQ(second.post, kFollow);
    EXPECT_EQ(second.deliver, UINT(VK_END));
    EXPECT_EQ(keys.Press(end, s).post, kCommandNone);
    EXPECT_EQ(keys.Press(Down(VK_UP), s).post, kCommandNone);
    // The Up before it broke the sequence, so this End is the first of a new pair. The next End
    // would complete that pair and post kFollow, and only the following flag prevents it.
    EXPECT_EQ(keys.Press(end, s).post, kCommandNone);
    ViewerState following = s;
    following.following = true;
    EXPECT_EQ(keys.Press(end, following).post, kCommandNone);
}

TEST(CommandTable, TypedCharactersAreThePagersKeysOnlyWhileBrowsing) {
    KeyMap keys;
    struct Case {
        std::string text;
        ViewerState state;
        // Only Command comes with a command to post; Platform and Prompt go with kCommandNone.
        // Text of more than one character, such as "nn", is no command even while browsing.
        TextFate fate;
        // The digits' commands lie in a row from kCount0, so "7" posts kCount0 + 7. Each digit is
        // posted by itself, not added up to a number here.
        ViewerCommand post;
    } cases[] = {
        {"n", Browsing(), TextFate::Command, kRepeatSearch},
        {"N", Browsing(), TextFate::Command, kRepeatSearchBack},
        {"?", Browsing(), TextFate::Command, kSearchBackPrompt},
        {" ", Browsing(), TextFate::Command, kPageDown},
        {"/", Browsing(), TextFate::Command, kSearchPrompt},
        {"x", Browsing(), TextFate::Platform, kCommandNone},
        {"0", Browsing(), TextFate::Command, kCount0},
        {"7", Browsing(), TextFate::Command, ViewerCommand(kCount0 + 7)},
        {"%", Browsing(), TextFate::Command, kPercent},
        {"'", Browsing(), TextFate::Command, kGoToMarkPrompt},
        {"7", Asking(), TextFate::Prompt, kCommandNone},
        {"nn", Browsing(), TextFate::Platform, kCommandNone},
        {"n", Asking(), TextFate::Prompt, kCommandNone},
        {"n", Finding(true), TextFate::Platform, kCommandNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TextOutcome out = keys.Type(c.text, c.state);
        EXPECT_EQ(out.fate, c.fate);
        EXPECT_EQ(out.post, c.post);
    }
}

TEST(CommandTable, WhenACommandMayRun) {
    // Each state copies the one before and sets one more flag, so two answers that differ for the
    // same command are due to that flag alone. For example, kLastLine is refused with just a file
    // name and allowed once there are lines.
    ViewerState none;
    ViewerState named = none;
    named.fileName = true;
    ViewerState shown = named;
    shown.lines = true;
    ViewerState finding = shown;
    finding.finding = true;
    EXPECT_FALSE(MayRun(kReload, none));
    EXPECT_TRUE(MayRun(kReload, named));
    EXPECT_FALSE(MayRun(kLastLine, named));
    EXPECT_TRUE(MayRun(kLastLine, shown));
    EXPECT_TRUE(MayRun(kOpenDropped, shown));
    EXPECT_FALSE(MayRun(kOpenDropped, finding)) << "a drop waits for the Find dialog";
    EXPECT_FALSE(MayRun(kPollFile, finding));
    EXPECT_TRUE(MayRun(kFollow, none));
}

// The rows under the README's "| key | what it does |" header.
std::string ReadmeKeyTable() {
    // If the file cannot be opened, the first getline fails and the result is empty, which shows
    // up as a mismatch in the comparison.
    std::ifstream in(std::string(KVFD_SOURCE_DIR) + "/README.md");
    std::string line, rows;
    bool inTable = false;
    while (std::getline(in, line)) {
        // The header must match exactly; even a trailing blank would leave the table unfound.
        if (line == "| key | what it does |") {
            inTable = true;
            std::getline(in, line);  // |---|---|
            continue;
        }
        if (!inTable) continue;
        // The emptiness check comes first, so an empty line ends the table before its first
        // character is looked at. Stopping here also keeps out the rows of later tables.
        if (line.empty() || line[0] != '|') break;
        // getline drops the line end, so it is put back; the last row ends with one too, and
        // KeyTableMarkdown must match that.
        rows += line + "\n";
    }
    return rows;
}

TEST(CommandTable, TheReadmeListsTheKeysOfTheTable) {
    // The comparison covers the order of the rows and their spacing as well as the keys. On
    // failure the message holds the complete expected rows, ready to be copied into the README.
    EXPECT_EQ(ReadmeKeyTable(), KeyTableMarkdown()) << "README.md's key table should read:\n" << KeyTableMarkdown();
}

}  // namespace
