// The dialog's controls under real input: editing keys in the edit box,
// the check box's click and Space, and how the controls look.
#include "commdlg_fixture.h"
#include "kv16/testing.h"

namespace {

std::string EditText(HWND edit) {
    char text[128];
    GetWindowText(edit, text, 128);
    return text;
}

struct EditCase {
    const char* name;
    const char* typed;
    std::vector<UINT> keys;
    const char* after;  // typed text
    const char* expected;
    UINT codePage = kCodePageAnsi;  // in UTF-8 the keys step over whole characters
};

TEST_F(FindDialogTest, EditBoxEditingKeys) {
    const EditCase cases[] = {
        {"typing replaces the selection", "abc", {}, "", "abc"},
        {"backspace", "abcd", {}, "\b", "abc"},
        {"backspace at the start", "", {VK_HOME}, "\b", ""},
        {"home then type", "abc", {VK_HOME}, "x", "xabc"},
        {"delete at home", "abc", {VK_HOME, VK_DELETE}, "", "bc"},
        {"left then backspace", "abc", {VK_LEFT}, "\b", "ac"},
        {"end after home", "abc", {VK_HOME, VK_END}, "d", "abcd"},
        {"delete at the end", "abc", {VK_DELETE}, "", "abc"},
        {"right at the end", "ab", {VK_RIGHT}, "c", "abc"},
        {"UTF-8 backspace", "a\xC3\xA9", {}, "\b", "a", CP_UTF8},
        {"UTF-8 left then backspace", "\xE2\x82\xAC\xC3\xA9", {VK_LEFT}, "\b", "\xC3\xA9", CP_UTF8},
        {"UTF-8 delete after home", "\xF0\x9F\x98\x80z", {VK_HOME, VK_DELETE}, "", "z", CP_UTF8},
        {"UTF-8 right then type", "\xD0\x96\xD0\x96", {VK_HOME, VK_RIGHT}, "x", "\xD0\x96x\xD0\x96", CP_UTF8},
        {"UTF-8: a bad byte is a character", "a\xFF\xA9", {}, "\b\b", "a", CP_UTF8},
        {"Windows ANSI backspace takes one byte", "a\xC3\xA9", {}, "\b", "a\xC3"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetActiveCodePage(c.codePage));
        ASSERT_NE(Open(kControlFlags, "old text"), 0);
        Type(c.typed);
        for (UINT vk : c.keys) Key(vk);
        ScriptText(c.after);
        RunLoop();
        EXPECT_EQ(EditText(Item(IDC_FIND_WHAT)), c.expected);
        DestroyWindow(dialog);
    }
    EXPECT_EQ(BeepCount(), 0u);
}

// With no memory for text blocks the edit cannot read or store its text;
// typing must then leave it as it was instead of cutting it at a selection
// that lies beyond the text it read.
TEST_F(FindDialogTest, TypingWithoutMemoryForTheTextLeavesItAsItWas) {
    ASSERT_NE(Open(kControlFlags, "hello"), 0);
    const HWND edit = Item(IDC_FIND_WHAT);
    SendMessage(edit, WM_CHAR, 'x', 1);
    ASSERT_EQ(EditText(edit), "x");
    FaultFailAllocation(1, /*every=*/true);
    SendMessage(edit, WM_CHAR, 'y', 1);
    FaultReset();
    EXPECT_EQ(EditText(edit), "x");
    SendMessage(edit, WM_CHAR, 'z', 1);
    EXPECT_EQ(EditText(edit), "xz");
}

TEST_F(FindDialogTest, EditSelectsAllWhenItGetsTheFocus) {
    ASSERT_NE(Open(kControlFlags, "hello"), 0);
    const HWND edit = Item(IDC_FIND_WHAT);
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), LRESULT(MAKELONG(0, 5)));
    Key(VK_TAB);
    Key(VK_TAB, true);
    ASSERT_EQ(GetFocus(), edit);
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), LRESULT(MAKELONG(0, 5)));
    EXPECT_EQ(SendMessage(edit, WM_GETDLGCODE, 0, 0), LRESULT(DLGC_WANTCHARS | DLGC_HASSETSEL));
    ScriptText("w");
    RunLoop();
    EXPECT_EQ(EditText(edit), "w");
}

TEST_F(FindDialogTest, CheckBoxTogglesOnClickAndOnSpace) {
    ASSERT_NE(Open(kControlFlags, "abc"), 0);
    const HWND box = Item(IDC_MATCH_CASE);
    ASSERT_TRUE(ScriptFindDialogMatchCase(true));
    RunLoop();
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(GetFocus(), box);  // a click takes the focus
    EXPECT_FALSE(ScriptFindDialogMatchCase(true));
    Key(VK_SPACE);
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), 0);
    Key(VK_SPACE);
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), 1);
    EXPECT_TRUE(notices().empty());

    // A press that leaves the box before the release does not toggle it.
    RECT r;
    GetWindowRect(box, &r);
    InputEvent down{InputKind::MouseDown}, move{InputKind::MouseMove}, up{InputKind::MouseUp};
    down.x = int16_t(r.left + 3);
    down.y = move.y = up.y = int16_t((r.top + r.bottom) / 2);
    move.x = up.x = int16_t(r.right + 30);
    for (const InputEvent& ev : {down, move, up}) ScriptInput(ev);
    RunLoop();
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(FindDialogTest, SpaceOnAFocusedButtonPressesIt) {
    ASSERT_NE(Open(kControlFlags, "abc"), 0);
    Key(VK_TAB);
    Key(VK_TAB);
    ASSERT_EQ(GetFocus(), Item(IDC_FIND_NEXT));
    Key(VK_SPACE);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].flags & FR_FINDNEXT, FR_FINDNEXT);
}

// Alt with an underlined letter: a label leads to its edit box, a check box
// toggles and takes the focus, a push button is pressed; the letter is never typed.
TEST_F(FindDialogTest, AltWithAnUnderlinedLetterReachesItsControl) {
    ASSERT_NE(Open(kControlFlags | FR_SHOWHELP, "abc"), 0);
    const HWND edit = Item(IDC_FIND_WHAT), box = Item(IDC_MATCH_CASE);
    struct Case {
        UINT letter;
        HWND focus;
        LRESULT checked;
        size_t helps;
    };
    const Case cases[] = {
        {'C', box, 1, 0},   // Match &case
        {'N', edit, 1, 0},  // Fi&nd what: leads to the edit box
        {'C', box, 0, 0},
        {'H', box, 0, 1},   // &Help presses without taking the focus
        {'X', box, 0, 1},   // no control has it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(char(c.letter));
        ScriptKeyPress(c.letter, false, false, true);
        RunLoop();
        EXPECT_EQ(GetFocus(), c.focus);
        EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), c.checked);
        EXPECT_EQ(helps().size(), c.helps);
    }
    char text[16] = {};
    GetWindowText(edit, text, int16_t(sizeof text));
    EXPECT_STREQ(text, "abc");
    EXPECT_TRUE(notices().empty());
}

TEST_F(FindDialogTest, ControlsLook) {
    ASSERT_NE(Open(kControlFlags, ""), 0);
    RunLoop();  // paints
    const COLORREF black = GetSysColor(COLOR_WINDOWFRAME), face = GetSysColor(COLOR_BTNFACE);
    // The default button's border is two pixels thick, the others' one.
    EXPECT_EQ(ClientPixel(Item(IDC_FIND_NEXT), 0, 0), black);
    EXPECT_EQ(ClientPixel(Item(IDC_FIND_NEXT), 1, 1), black);
    EXPECT_EQ(ClientPixel(Item(IDC_FIND_CANCEL), 0, 0), black);
    EXPECT_EQ(ClientPixel(Item(IDC_FIND_CANCEL), 1, 1), kWhite);
    EXPECT_EQ(ClientPixel(dialog, 2, 2), face);
    // The edit box: sunken frame around a white field.
    const HWND edit = Item(IDC_FIND_WHAT);
    EXPECT_EQ(ClientPixel(edit, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(ClientPixel(edit, 1, 1), black);
    EXPECT_EQ(ClientPixel(edit, 100, 10), GetSysColor(COLOR_WINDOW));

    // Find Next's label: grey while disabled, button text once enabled.
    auto labelHas = [&](COLORREF c) {
        RECT rc;
        GetClientRect(Item(IDC_FIND_NEXT), &rc);
        for (int16_t y = 4; y < rc.bottom - 4; ++y)
            for (int16_t x = 4; x < rc.right - 4; ++x)
                if (ClientPixel(Item(IDC_FIND_NEXT), x, y) == c) return true;
        return false;
    };
    EXPECT_TRUE(labelHas(GetSysColor(COLOR_GRAYTEXT)));
    EXPECT_FALSE(labelHas(GetSysColor(COLOR_BTNTEXT)));
    Type("a");
    EXPECT_TRUE(labelHas(GetSysColor(COLOR_BTNTEXT)));
    // The typed text shows in the field, in the window text colour.
    bool textShown = false;
    for (int16_t y = 3; y < 19; ++y)
        for (int16_t x = 3; x < 12; ++x) textShown |= ClientPixel(edit, x, y) == GetSysColor(COLOR_HIGHLIGHTTEXT) ||
                                                      ClientPixel(edit, x, y) == GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_TRUE(textShown);
}

}  // namespace
