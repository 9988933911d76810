// The Find dialog as its owner sees it: which records it accepts, what it
// builds, and what it tells the owner for each user action.
#include "commdlg_fixture.h"
#include "kv16/testing.h"

namespace {

// Each case breaks one field of a record that was valid a moment before, so a refusal can be laid
// to that field alone. The destroyed window comes in as an argument because a lambda that captures
// nothing is what converts to a plain function pointer.
struct BadRecord {
    const char* name;
    void (*spoil)(FINDREPLACE& fr, HWND deadWindow);
};

TEST_F(FindDialogTest, RefusesRecordsItCannotServe) {
    const HWND dead = TopLevel();
    DestroyWindow(dead);
    const BadRecord cases[] = {
        {"size 35", [](FINDREPLACE& fr, HWND) { fr.lStructSize = 35; }},
        {"size 0", [](FINDREPLACE& fr, HWND) { fr.lStructSize = 0; }},
        {"no owner", [](FINDREPLACE& fr, HWND) { fr.hwndOwner = 0; }},
        {"destroyed owner", [](FINDREPLACE& fr, HWND d) { fr.hwndOwner = d; }},
        {"no find-what buffer", [](FINDREPLACE& fr, HWND) { fr.lpstrFindWhat = 0; }},
        {"buffer outside memory", [](FINDREPLACE& fr, HWND) { fr.lpstrFindWhat = MAKEFARPTR(0x7FF7, 0); }},
        {"buffer longer than its block", [](FINDREPLACE& fr, HWND) { fr.wFindWhatLen = 200; }},
        {"no room for the NUL", [](FINDREPLACE& fr, HWND) { fr.wFindWhatLen = 0; }},
    };
    for (const BadRecord& c : cases) {
        SCOPED_TRACE(c.name);
        // Fill rewrites the whole record, so the damage of one case never carries over into the
        // next. The buffer is allocated with 82 bytes, which is why a stated length of 200 has to
        // be refused.
        Fill(kControlFlags, "abc");
        c.spoil(Record(), dead);
        EXPECT_EQ(FindText(record), 0);
        EXPECT_EQ(FindDialogWindow(), 0);
        // The form being both first and last among the desktop's children means it is the sole
        // top-level window. This would catch a dialog that was created and then abandoned, even if
        // FindDialogWindow reports none.
        EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), form);
        EXPECT_EQ(GetWindow(form, GW_HWNDNEXT), 0);  // no window was left behind
    }
    Fill(kControlFlags, "abc");
    EXPECT_EQ(FindText(0), 0);
    EXPECT_EQ(FindText(FarAdd(record, 8)), 0);  // the 36 bytes run past the block
}

// The flags are added to kControlFlags, and the text is in the buffer before the dialog opens. The
// booleans are the expected outcome and are filled by position in the rows, so changing their
// order changes what each row means.
struct BuildCase {
    DWORD extraFlags;
    const char* text;
    bool help, checked, caseShown, findNextEnabled;
};

TEST_F(FindDialogTest, BuildsItsControlsFromTheRecord) {
    const BuildCase cases[] = {
        {0, "", false, false, true, false},
        {FR_SHOWHELP, "abc", true, false, true, true},
        {FR_MATCHCASE, "abc", false, true, true, true},
        {FR_MATCHCASE | FR_SHOWHELP, "x", true, true, true, true},
        {FR_HIDEMATCHCASE, "abc", false, false, false, true},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << std::hex << c.extraFlags << " text '" << c.text << "'");
        ASSERT_NE(Open(kControlFlags | c.extraFlags, c.text), 0);
        EXPECT_EQ(FindDialogWindow(), dialog);
        const DWORD style = DWORD(GetWindowLong(dialog, GWL_STYLE));
        // WS_CHILD is in the mask but not in the expected value, so this also proves that the
        // dialog is not a child window.
        EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_CHILD), WS_POPUP | WS_CAPTION | WS_VISIBLE);
        char caption[16];
        GetWindowText(dialog, caption, 16);
        EXPECT_STREQ(caption, "Find");
        EXPECT_EQ(GetParent(dialog), form);  // owned by the control's top-level window
        EXPECT_EQ(GetFocus(), Item(IDC_FIND_WHAT));
        char text[100];
        GetWindowText(Item(IDC_FIND_WHAT), text, 100);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(Item(IDC_FIND_HELP) != 0, c.help);
        EXPECT_EQ(SendMessage(Item(IDC_MATCH_CASE), BM_GETCHECK, 0, 0) != 0, c.checked);
        EXPECT_EQ(IsWindowVisible(Item(IDC_MATCH_CASE)) != 0, c.caseShown);
        EXPECT_EQ(IsWindowEnabled(Item(IDC_FIND_NEXT)) != 0, c.findNextEnabled);
        EXPECT_NE(Item(IDC_FIND_CANCEL), 0);
        // The first row has Find Next disabled, so this also shows that a disabled Find Next is
        // still the default button.
        EXPECT_EQ(SendMessage(Item(IDC_FIND_NEXT), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
        EXPECT_EQ(SendMessage(Item(IDC_FIND_CANCEL), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, 0);
        // Destroying the window directly is not a cancel: the owner must hear nothing, which the
        // check after the loop confirms for all the rows.
        DestroyWindow(dialog);
        EXPECT_EQ(FindDialogWindow(), 0);
    }
    EXPECT_TRUE(notices().empty());
}

TEST_F(FindDialogTest, OpensCentredOverTheOwnersForm) {
    ASSERT_NE(Open(), 0);
    RECT d, f;
    GetWindowRect(dialog, &d);
    GetWindowRect(form, &f);
    // A dialog of odd width cannot sit exactly centred over a form of even width, and halving an
    // odd sum drops half a pixel, hence the tolerance of one.
    EXPECT_NEAR((d.left + d.right) / 2, (f.left + f.right) / 2, 1);
    EXPECT_NEAR((d.top + d.bottom) / 2, (f.top + f.bottom) / 2, 1);
    RECT c;
    GetClientRect(dialog, &c);
    RECT next;
    GetWindowRect(Item(IDC_FIND_NEXT), &next);
    EXPECT_LE(next.right, d.right);  // the controls fit the client area
    EXPECT_LE(next.bottom, d.bottom);
}

TEST_F(FindDialogTest, TextIsLimitedToOneLessThanTheBufferLength) {
    ASSERT_NE(Open(), 0);
    // Open leaves the length at Fill's default of 81, which counts the NUL, so exactly eighty
    // characters fit. The next letter must be refused with one beep and leave the text as it was.
    const std::string eighty(80, 'a');
    Type(eighty);
    EXPECT_EQ(BeepCount(), 0u);
    ScriptText("b");
    RunLoop();
    EXPECT_EQ(BeepCount(), 1u);
    char text[100];
    EXPECT_EQ(GetWindowText(Item(IDC_FIND_WHAT), text, 100), 80);
    EXPECT_EQ(std::string(text), eighty);
    Press(FindDialogButton::FindNext);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].text, eighty);
}

TEST_F(FindDialogTest, ShortBufferLimitsTheInitialTextAndTheCopy) {
    // Fill is called directly because Open takes no length. Five bytes hold four characters and
    // the NUL, so "abcdefgh" appears as "abcd", and of the typed "wxyz!" the last character is
    // refused with a beep.
    Fill(kControlFlags, "abcdefgh", 5);
    dialog = FindText(record);
    ASSERT_NE(dialog, 0);
    char text[16];
    GetWindowText(Item(IDC_FIND_WHAT), text, 16);
    EXPECT_STREQ(text, "abcd");
    Type("wxyz!");
    EXPECT_EQ(BeepCount(), 1u);
    Press(FindDialogButton::FindNext);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].text, "wxyz");
    // Fill stored an 'e' at index 4, so a NUL here shows that the text was ended within the five
    // bytes.
    EXPECT_EQ(Text(buffer)[4], '\0');
}

// Unlike in BuildCase, the start flags are the complete value put in the record, and the expected
// flags are compared whole, so an extra bit fails as surely as a lost one.
struct FindNextCase {
    DWORD startFlags;
    bool matchCase;
    DWORD expected;
};

TEST_F(FindDialogTest, FindNextHandsTheTextAndTheCaseToTheOwner) {
    // FR_MATCHCASE must follow the check box in both directions: the third row starts with the bit
    // set, unticks the box and expects the bit to be gone.
    const FindNextCase cases[] = {
        {kControlFlags, false, kControlFlags | FR_FINDNEXT},
        {kControlFlags, true, kControlFlags | FR_FINDNEXT | FR_MATCHCASE},
        {kControlFlags | FR_MATCHCASE, false, kControlFlags | FR_FINDNEXT},
        {kControlFlags | FR_MATCHCASE | FR_SHOWHELP, true, kControlFlags | FR_SHOWHELP | FR_FINDNEXT | FR_MATCHCASE},
        // stale notification bits go, other bits stay
        {FR_DIALOGTERM | FR_DOWN | FR_WHOLEWORD, false, FR_DOWN | FR_WHOLEWORD | FR_FINDNEXT},
    };
    for (const FindNextCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.startFlags << " case " << c.matchCase);
        // The notices live in a static vector that outlasts each pass, so they are cleared before
        // the next dialog opens.
        notices().clear();
        // The old text is longer than the new one on purpose. A copy that left out its NUL would
        // leave "abconger previous text" in the buffer.
        ASSERT_NE(Open(c.startFlags, "a longer previous text"), 0);
        Type("abc");
        ScriptFindDialogMatchCase(c.matchCase);
        RunLoop();
        Press(FindDialogButton::FindNext);
        ASSERT_EQ(notices().size(), 1u);
        EXPECT_EQ(notices()[0].flags, c.expected);
        EXPECT_EQ(notices()[0].text, "abc");
        EXPECT_EQ(notices()[0].record, LPARAM(record));
        EXPECT_EQ(FindDialogWindow(), dialog);  // Find Next leaves it open
        DestroyWindow(dialog);
    }
}

TEST_F(FindDialogTest, EveryWayOfCancellingTellsTheOwnerAndCloses) {
    enum class Way { Button, Escape, CloseMessage };
    for (Way way : {Way::Button, Way::Escape, Way::CloseMessage}) {
        SCOPED_TRACE(int(way));
        notices().clear();
        // The record starts with a stale FR_FINDNEXT. It must be gone from the closing notice, or
        // the owner could take the close for another search, while FR_MATCHCASE has to survive.
        ASSERT_NE(Open(kControlFlags | FR_MATCHCASE | FR_FINDNEXT, "abc"), 0);
        if (way == Way::Button) Press(FindDialogButton::Cancel);
        if (way == Way::Escape) Key(VK_ESCAPE);
        if (way == Way::CloseMessage) {
            PostMessage(dialog, WM_CLOSE, 0, 0);
            RunLoop();
        }
        ASSERT_EQ(notices().size(), 1u);
        EXPECT_EQ(notices()[0].flags, kControlFlags | FR_MATCHCASE | FR_DIALOGTERM);
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_EQ(FindDialogWindow(), 0);
    }
}

TEST_F(FindDialogTest, EnterPressesFindNextUnlessTheTextIsEmpty) {
    ASSERT_NE(Open(kControlFlags, "abc"), 0);
    // The focus is still in the text box, so Enter works through the default button here, not
    // through a focused one.
    Key(VK_RETURN);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].flags, kControlFlags | FR_FINDNEXT);
    EXPECT_EQ(notices()[0].text, "abc");

    Type("");
    EXPECT_FALSE(IsWindowEnabled(Item(IDC_FIND_NEXT)));
    // The count is taken after the text was emptied, so the one further beep belongs to Enter
    // alone.
    const unsigned beeps = BeepCount();
    Key(VK_RETURN);
    EXPECT_EQ(notices().size(), 1u);
    EXPECT_EQ(BeepCount(), beeps + 1);
    Press(FindDialogButton::FindNext);  // a click on the disabled button does nothing
    EXPECT_EQ(notices().size(), 1u);
}

TEST_F(FindDialogTest, TabWalksTheControlsAndSkipsDisabledFindNext) {
    ASSERT_NE(Open(kControlFlags | FR_SHOWHELP, "abc"), 0);
    // The list starts after the text box, which has the focus on opening, and ends with it, so the
    // last Tab also proves that the walk wraps round.
    const std::vector<HWND> forward = {Item(IDC_MATCH_CASE), Item(IDC_FIND_NEXT), Item(IDC_FIND_CANCEL),
                                       Item(IDC_FIND_HELP), Item(IDC_FIND_WHAT)};
    for (HWND expected : forward) {
        Key(VK_TAB);
        EXPECT_EQ(GetFocus(), expected);
    }
    // With Shift the walk runs backwards, and from the first control it wraps to the last.
    Key(VK_TAB, true);
    EXPECT_EQ(GetFocus(), Item(IDC_FIND_HELP));
    Key(VK_TAB, true);
    EXPECT_EQ(GetFocus(), Item(IDC_FIND_CANCEL));

    // Emptying the text disables Find Next and also brings the focus back to the text box, as the
    // next Tab shows by landing on Match Case.
    Type("");
    Key(VK_TAB);
    EXPECT_EQ(GetFocus(), Item(IDC_MATCH_CASE));
    Key(VK_TAB);
    EXPECT_EQ(GetFocus(), Item(IDC_FIND_CANCEL));
    EXPECT_TRUE(notices().empty());
}

TEST_F(FindDialogTest, EnterOnAFocusedButtonPressesThatButton) {
    ASSERT_NE(Open(kControlFlags, "abc"), 0);
    Key(VK_TAB);
    Key(VK_TAB);
    // The third Tab reaches Cancel, after Match Case and Find Next. Enter must then act on the
    // focused button, although Find Next was the default when the dialog opened.
    Key(VK_TAB);
    ASSERT_EQ(GetFocus(), Item(IDC_FIND_CANCEL));
    Key(VK_RETURN);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].flags & (FR_DIALOGTERM | FR_FINDNEXT), FR_DIALOGTERM);
}

TEST_F(FindDialogTest, HelpSendsTheHelpMessageWithTheDialogAndRecord) {
    ASSERT_NE(Open(kControlFlags | FR_SHOWHELP, "abc"), 0);
    Press(FindDialogButton::Help);
    ASSERT_EQ(helps().size(), 1u);
    EXPECT_EQ(helps()[0].dialog, dialog);
    EXPECT_EQ(helps()[0].record, LPARAM(record));
    EXPECT_TRUE(notices().empty());
    EXPECT_TRUE(IsWindow(dialog));
    DestroyWindow(dialog);

    ASSERT_NE(Open(kControlFlags, "abc"), 0);
    // Called directly because Press asserts success, and here the script has to report that there
    // is no such button. The count of one below is the help message from the first dialog.
    EXPECT_FALSE(ScriptFindDialogPress(FindDialogButton::Help));
    SendMessage(dialog, WM_COMMAND, WPARAM(IDC_FIND_HELP), 0);  // no Help button, no help
    EXPECT_EQ(helps().size(), 1u);
}

TEST_F(FindDialogTest, RecordIsReadAfreshAtEachUse) {
    ASSERT_NE(Open(kControlFlags, "abc"), 0);
    const FARPTR other = NewUnlockedBlock(82);
    // The owner changes its record while the dialog is open. Both changes must show in the next
    // notice, so the dialog has to go back to the record and not work from values saved at
    // opening.
    Record().Flags |= FR_DOWN;
    Record().lpstrFindWhat = other;
    Press(FindDialogButton::FindNext);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].flags, kControlFlags | FR_DOWN | FR_FINDNEXT);
    EXPECT_STREQ(Text(other), "abc");
    EXPECT_STREQ(Text(buffer), "abc");  // untouched since the opening

    // A second control takes the record over: the notices go to it.
    notices().clear();
    const HWND second = Child(form, WS_VISIBLE, 10, 150, 100, 50, 8);
    Record().hwndOwner = second;
    Press(FindDialogButton::Cancel);
    EXPECT_TRUE(notices().empty());
    // The fixture's handler collects notices for the first control only, so the message to the
    // second is looked up in the general message log.
    EXPECT_EQ(Got(second, findMsg).size(), 1u);
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(FindDialogTest, ADestroyedOwnerLetsFindNextAndCancelJustClose) {
    for (FindDialogButton b : {FindDialogButton::FindNext, FindDialogButton::Cancel}) {
        SCOPED_TRACE(int(b));
        ASSERT_NE(Open(kControlFlags, "abc"), 0);
        // Only the control goes. The dialog is owned by the form, so it is still open when the
        // button is pressed.
        DestroyWindow(owner);
        Press(b);
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_TRUE(notices().empty());
        // Fill puts this handle into the record, so the next pass needs a living control again.
        owner = Child(form, WS_VISIBLE, 10, 10, 200, 100, 7);
    }
}

TEST_F(FindDialogTest, OwnerRefreshesTheTextThroughTheFocusWindow) {
    ASSERT_NE(Open(kControlFlags, ""), 0);
    const HWND focus = GetFocus();
    ASSERT_FALSE(IsWindowEnabled(Item(IDC_FIND_NEXT)));
    const FARPTR text = NewUnlockedBlock(16);
    std::strcpy(Text(text), "second");
    Key(VK_TAB);
    // The owner needs nothing but the focus handle it took after opening. Text set by message must
    // enable Find Next just as typing does, even though the focus has moved elsewhere meanwhile.
    SendMessage(focus, WM_SETTEXT, 0, LPARAM(text));
    SetFocus(focus);
    EXPECT_EQ(GetFocus(), Item(IDC_FIND_WHAT));
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_FIND_NEXT)));
    Key(VK_RETURN);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].text, "second");
}

}  // namespace
