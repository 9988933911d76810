// A form with a child control that owns the Find dialog; the control's
// procedure snapshots every registered Find or help message it gets. The
// record and the find-what buffer lie in moveable, unlocked global blocks,
// so the dialog can reach them only through far pointers.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "kv16/commdlg.h"
#include "kv16/testing.h"
#include "user_fixture.h"

struct FindNotice {
    DWORD flags;
    std::string text;  // the find-what buffer at the time
    LPARAM record;
};
struct HelpNotice {
    WPARAM dialog;
    LPARAM record;
};

class FindDialogTest : public UserTest {
protected:
    static constexpr DWORD kControlFlags = FR_HIDEUPDOWN | FR_HIDEWHOLEWORD;

    void SetUp() override {
        UserTest::SetUp();
        ClearFindDialogActions();
        SetFrontendHooks({});
        findMsg = RegisterWindowMessage(FINDMSGSTRING);
        helpMsg = RegisterWindowMessage(HELPMSGSTRING);
        form = TopLevel(WS_CAPTION | WS_VISIBLE, 100, 80, 400, 300);
        owner = Child(form, WS_VISIBLE, 10, 10, 200, 100, 7);
        record = NewUnlockedBlock(sizeof(FINDREPLACE));
        buffer = NewUnlockedBlock(82);
        notices().clear();
        helps().clear();
        handler() = [this](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT*) {
            if (hwnd == owner && msg == findMsg) notices().push_back(Snapshot(lParam));
            if (hwnd == owner && msg == helpMsg) helps().push_back({wParam, lParam});
            return false;
        };
    }
    void TearDown() override {
        SetFrontendHooks({});
        ClearFindDialogActions();
        BlackenScreen();
        UserTest::TearDown();
        for (HGLOBAL h : blocks) GlobalFree(h);
    }

    // Later suites (the GDI ones) expect the screen as it starts: black.
    static void BlackenScreen() {
        HDC dc = GetDC(0);
        PatBlt(dc, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), BLACKNESS);
        ReleaseDC(0, dc);
    }
    FARPTR NewUnlockedBlock(DWORD bytes) {
        HGLOBAL h = GlobalAlloc(GHND, bytes);
        blocks.push_back(h);
        FARPTR p = GlobalLock(h);
        GlobalUnlock(h);
        EXPECT_EQ(GlobalLockCount(h), 0u);
        return p;
    }
    FINDREPLACE& Record() { return *static_cast<FINDREPLACE*>(FarToNative(record)); }
    static char* Text(FARPTR p) { return static_cast<char*>(FarToNative(p)); }

    // Fills the record as the control does.
    void Fill(DWORD flags, const std::string& text = "", UINT length = 81) {
        FINDREPLACE& fr = Record();
        fr = FINDREPLACE{};
        fr.lStructSize = sizeof(FINDREPLACE);
        fr.hwndOwner = owner;
        fr.Flags = flags;
        fr.lpstrFindWhat = buffer;
        fr.wFindWhatLen = length;
        std::strcpy(Text(buffer), text.c_str());
    }
    HWND Open(DWORD flags = kControlFlags, const std::string& text = "") {
        Fill(flags, text);
        dialog = FindText(record);
        return dialog;
    }
    HWND Item(int16_t id) const { return GetDlgItem(dialog, id); }

    // The control's wait: poll, let the dialog take its keys, dispatch the
    // rest, until nothing is left to do.
    void RunLoop() {
        MSG m;
        for (int i = 0; i < 100000; ++i) {
            if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) return;
            if (IsDialogMessage(dialog, &m)) continue;
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        FAIL() << "the dialog loop never ran dry";
    }
    void Type(const std::string& text) {
        ASSERT_TRUE(ScriptFindDialogText(text));
        RunLoop();
    }
    void Press(FindDialogButton b) {
        ASSERT_TRUE(ScriptFindDialogPress(b));
        RunLoop();
    }
    void Key(UINT vk, bool shift = false) {
        ScriptKeyPress(vk, false, shift);
        RunLoop();
    }

    static std::vector<FindNotice>& notices() {
        static std::vector<FindNotice> n;
        return n;
    }
    static std::vector<HelpNotice>& helps() {
        static std::vector<HelpNotice> h;
        return h;
    }
    static FindNotice Snapshot(LPARAM lParam) {
        const auto* fr = static_cast<const FINDREPLACE*>(FarToNative(FARPTR(lParam)));
        if (!fr) return {0, "<no record>", lParam};
        const char* text = static_cast<const char*>(FarToNative(fr->lpstrFindWhat));
        return {fr->Flags, text ? text : "<no buffer>", lParam};
    }

    UINT findMsg = 0, helpMsg = 0;
    HWND form = 0, owner = 0, dialog = 0;
    FARPTR record = 0, buffer = 0;
    std::vector<HGLOBAL> blocks;
};
