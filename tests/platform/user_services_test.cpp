/*
 * Exercises services that serve the whole desktop rather than one window: the clipboard, beeps,
 * the system colours with the brushes made from them, and the replacing of a window's procedure.
 * The tests run on the UserTest fixture, which supplies the windows, the message log and the class
 * procedure RecordingProc. Leaks show up as differences: a test notes GlobalLiveBlocks or
 * GdiLiveObjects at one point and compares later counts with it. The colour tests change one
 * shared colour table through SetSysColors, and several go back to the default scheme with
 * ResetSysColors to see what that releases.
 */
#include <cstring>
#include <string>
#include <vector>

#include "kv16/frontend.h"
#include "kv16/testing.h"
#include "user_fixture.h"

using Services = UserTest;

// Sized for the text and its terminator, so "first" asks for 6 bytes. The block is unlocked before
// it is returned, and the caller owns it until SetClipboardData takes it over.
static HGLOBAL TextBlock(const char* text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, DWORD(std::strlen(text) + 1));
    std::strcpy(static_cast<char*>(FarToNative(GlobalLock(h))), text);
    GlobalUnlock(h);
    return h;
}

TEST_F(Services, ClipboardHasOneOpenerAndTakesTheBlocks) {
    HWND a = TopLevel(), b = TopLevel();
    std::string mirrored = "unset";
    SetFrontendHooks({.clipboardChanged = [&mirrored](const char* text) { mirrored = text; }});
    // Taken before the first TextBlock, so any later surplus is a block the clipboard holds.
    const size_t before = GlobalLiveBlocks();

    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_TRUE(OpenClipboard(a)) << "the same window may open it again";
    EXPECT_FALSE(OpenClipboard(b));
    EXPECT_TRUE(EmptyClipboard());
    HGLOBAL first = TextBlock("first");
    EXPECT_EQ(SetClipboardData(CF_TEXT, first), first);
    // Setting the same format again while the clipboard is still open must free the first block.
    // Two blocks were made and one is left, hence before + 1.
    HGLOBAL second = TextBlock("second");
    SetClipboardData(CF_TEXT, second);
    EXPECT_EQ(GlobalLiveBlocks(), before + 1) << "replaced data is freed by the clipboard";
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(mirrored, "second");

    // The data outlives the window that set it: b, refused while a had the clipboard open, now
    // gets the very handle that a stored.
    ASSERT_TRUE(OpenClipboard(b));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(GetClipboardData(CF_TEXT), second);
    // A marker value, so that a hook call made by the read-only session would overwrite it and be
    // noticed.
    mirrored = "unchanged";
    CloseClipboard();
    EXPECT_EQ(mirrored, "unchanged") << "reading does not call the hook";
    EXPECT_EQ(GetClipboardData(CF_TEXT), 0) << "closed";

    // Emptying without setting anything new must free the second block as well, which brings the
    // live count back to where it began.
    OpenClipboard(b);
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(mirrored, "");
    EXPECT_EQ(GlobalLiveBlocks(), before);
    EXPECT_FALSE(CloseClipboard());
}

TEST_F(Services, BeepsAreCountedAndReported) {
    std::vector<UINT> heard;
    SetFrontendHooks({.beep = [&heard](UINT type) { heard.push_back(type); }});
    // UINT is 16 bits wide here, so -1 reaches the hook as 0xFFFF. The vector also fixes the order
    // of the two calls.
    MessageBeep(UINT(-1));
    MessageBeep(0);
    EXPECT_EQ(BeepCount(), 2u);
    EXPECT_EQ(heard, (std::vector<UINT>{0xFFFF, 0}));
    ResetUser();
    EXPECT_EQ(BeepCount(), 0u);
}

TEST_F(Services, SystemColoursStartWithTheClassicScheme) {
    // Nothing is set beforehand, so a colour left behind by another test would fail here. A
    // failure prints the index of the colour.
    const std::pair<int, COLORREF> expected[] = {
        {COLOR_SCROLLBAR, RGB(192, 192, 192)},   {COLOR_ACTIVECAPTION, RGB(0, 0, 128)},
        {COLOR_INACTIVECAPTION, RGB(255, 255, 255)}, {COLOR_MENU, RGB(255, 255, 255)},
        {COLOR_WINDOW, RGB(255, 255, 255)},      {COLOR_WINDOWFRAME, RGB(0, 0, 0)},
        {COLOR_MENUTEXT, RGB(0, 0, 0)},          {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
        {COLOR_CAPTIONTEXT, RGB(255, 255, 255)}, {COLOR_ACTIVEBORDER, RGB(192, 192, 192)},
        {COLOR_INACTIVEBORDER, RGB(192, 192, 192)}, {COLOR_APPWORKSPACE, RGB(255, 255, 255)},
        {COLOR_HIGHLIGHT, RGB(0, 0, 128)},       {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
        {COLOR_BTNFACE, RGB(192, 192, 192)},     {COLOR_BTNSHADOW, RGB(128, 128, 128)},
        {COLOR_GRAYTEXT, RGB(128, 128, 128)},    {COLOR_BTNTEXT, RGB(0, 0, 0)},
    };
    for (auto [index, colour] : expected) EXPECT_EQ(GetSysColor(index), colour) << index;
}

TEST_F(Services, SetSysColorsRepaintsEveryWindow) {
    HWND top = TopLevel();
    // Handles the first paint now, so that the update region found further down can come only from
    // the colour change.
    PumpMessages();
    const int indices[] = {COLOR_WINDOW, COLOR_HIGHLIGHT};
    const COLORREF values[] = {RGB(1, 2, 3), RGB(4, 5, 6)};
    SetSysColors(2, indices, values);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(1, 2, 3));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(4, 5, 6));
    EXPECT_TRUE(GetUpdateRect(top, nullptr, FALSE16));
    PumpMessages();
    EXPECT_EQ(ClientPixel(top, 10, 10), RGB(1, 2, 3)) << "the class background follows the colour";
    ResetSysColors();
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
}

// One kept brush: a new window colour replaces it instead of adding one.
TEST_F(Services, DefaultCtlColorKeepsOneBrushAcrossColourChanges) {
    HWND top = TopLevel();
    HDC dc = GetDC(top);
    // Zero means not measured yet. The first round stores the count with its brush already made,
    // and the two later colours must leave that count as it is.
    size_t kept = 0;
    for (COLORREF window : {RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90)}) {
        const int index = COLOR_WINDOW;
        SetSysColors(1, &index, &window);
        DefWindowProc(top, WM_CTLCOLOR, dc, 0);
        if (kept == 0) kept = GdiLiveObjects();
        EXPECT_EQ(GdiLiveObjects(), kept);
    }
    ReleaseDC(top, dc);
}

TEST_F(Services, DefaultCtlColorSetsTheDcAndLendsAWindowBrush) {
    HWND top = TopLevel();
    // The two colours take different paths: white has a stock brush and needs no new object, while
    // (10, 20, 30) needs a brush of its own. That is why the last check allows up to before + 1
    // instead of demanding an exact count.
    for (COLORREF window : {RGB(255, 255, 255), RGB(10, 20, 30)}) {
        const int index = COLOR_WINDOW;
        SetSysColors(1, &index, &window);
        const size_t before = GdiLiveObjects();
        HDC dc = GetDC(top);
        HBRUSH brush = HBRUSH(DefWindowProc(top, WM_CTLCOLOR, dc, 0));
        EXPECT_EQ(GetBkColor(dc), window);
        EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT));
        LOGBRUSH lb{};
        ASSERT_EQ(GetObject(brush, sizeof lb, &lb), int16_t(sizeof lb));
        const COLORREF brushColour = lb.lbColor;  // packed field: copy before comparing
        EXPECT_EQ(brushColour, window);
        EXPECT_EQ(HBRUSH(DefWindowProc(top, WM_CTLCOLOR, dc, 0)), brush) << "the same brush every time";
        ReleaseDC(top, dc);
        EXPECT_LE(GdiLiveObjects(), before + 1);
    }
}

// Returns CLR_INVALID unless GetObject fills the whole LOGBRUSH, so a dead or foreign handle
// cannot pass for one of the RGB values compared here.
COLORREF BrushColour(HBRUSH brush) {
    LOGBRUSH lb{};
    if (GetObject(brush, sizeof lb, &lb) != int16_t(sizeof lb)) return CLR_INVALID;
    return lb.lbColor;
}

// A colour a stock brush has costs no object; each other colour keeps one
// brush of its own index, which a change of another index leaves alone.
TEST_F(Services, SysColorBrushesAreStockOrKeptOnePerIndex) {
    const size_t base = GdiLiveObjects();
    // The default light grey and white both match stock brushes, so these lookups must not create
    // anything.
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), HBRUSH(GetStockObject(LTGRAY_BRUSH)));
    EXPECT_EQ(GetSysColorBrush(COLOR_WINDOW), HBRUSH(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GdiLiveObjects(), base);
    const int indices[] = {COLOR_BTNFACE, COLOR_WINDOW};
    const COLORREF colours[] = {RGB(10, 20, 30), RGB(40, 50, 60)};
    SetSysColors(2, indices, colours);
    const HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    EXPECT_EQ(BrushColour(face), colours[0]);
    EXPECT_EQ(BrushColour(GetSysColorBrush(COLOR_WINDOW)), colours[1]);
    EXPECT_EQ(GdiLiveObjects(), base + 2);
    // Changes the window colour alone. Its old brush is replaced, so the count stays at base + 2,
    // and the button face must keep the same handle, not merely the same colour.
    const COLORREF window = RGB(70, 80, 90);
    SetSysColors(1, &indices[1], &window);
    EXPECT_EQ(BrushColour(GetSysColorBrush(COLOR_WINDOW)), window);
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
    EXPECT_EQ(GdiLiveObjects(), base + 2);
    // One below and one past the valid range of 0 to SYSCOLOR_COUNT - 1; both give 0 rather than a
    // brush.
    EXPECT_EQ(GetSysColorBrush(-1), 0);
    EXPECT_EQ(GetSysColorBrush(SYSCOLOR_COUNT), 0);
    ResetSysColors();
    EXPECT_EQ(GdiLiveObjects(), base);
}

TEST_F(Services, TheLentWindowBrushIsReplacedNotPiledUpWhenTheColourChanges) {
    HWND top = TopLevel();
    // Counted before GetDC, yet the loop allows just one object more while the DC is held, so the
    // DC itself must not count as a live object.
    const size_t base = GdiLiveObjects();
    HDC dc = GetDC(top);
    for (COLORREF window : {RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90)}) {
        const int index = COLOR_WINDOW;
        SetSysColors(1, &index, &window);
        DefWindowProc(top, WM_CTLCOLOR, dc, 0);
        EXPECT_EQ(GdiLiveObjects(), base + 1) << "one kept brush";
    }
    ReleaseDC(top, dc);
    ResetSysColors();
    EXPECT_EQ(GdiLiveObjects(), base) << "the default scheme needs no brush of its own";
}

// A subclass procedure sees a window's messages before its class's, sent and
// dispatched alike; taking it away gives the class's procedure back.
namespace {
// Kept outside the test because a window procedure is a plain function pointer and cannot capture
// locals. Being shared, it is cleared before use.
std::vector<UINT> subclassSaw;
// The procedure that SubclassWindow replaced. SubclassProc forwards through it, so it has to be
// set before the next message reaches the window.
WNDPROC subclassed = nullptr;
LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages below WM_USER are forwarded but not noted, which keeps system traffic out of the
    // exact comparison in the test.
    if (msg >= WM_USER) subclassSaw.push_back(msg);
    return msg == WM_USER + 2 ? 7 : CallWindowProc(subclassed, hwnd, msg, wParam, lParam);
}
}  // namespace

TEST_F(Services, ASubclassProcedureComesBeforeTheClassesAndGoesAway) {
    const HWND w = TopLevel();
    PumpMessages();  // its first paint
    subclassSaw.clear();
    subclassed = SubclassWindow(w, &SubclassProc);
    EXPECT_EQ(subclassed, &RecordingProc);
    log().clear();
    SendMessage(w, WM_USER + 1, 0, 0);
    EXPECT_EQ(SendMessage(w, WM_USER + 2, 0, 0), 7) << "the subclass answers alone";
    // Posted rather than sent, so this one reaches the subclass through the dispatch in
    // PumpMessages.
    PostMessage(w, WM_USER + 3, 0, 0);
    PumpMessages();
    EXPECT_EQ(subclassSaw, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    // WM_USER + 2 is missing because the subclass answered it with 7 and did not pass it on.
    EXPECT_EQ(Ids(Got(w)), (std::vector<UINT>{WM_USER + 1, WM_USER + 3}));
    // Putting the old procedure back returns the one it displaces, SubclassProc. WM_USER + 4 then
    // leaves the list at three entries.
    EXPECT_EQ(SubclassWindow(w, subclassed), &SubclassProc);
    SendMessage(w, WM_USER + 4, 0, 0);
    EXPECT_EQ(subclassSaw.size(), 3u) << "restored, the class's procedure alone";
    EXPECT_EQ(SubclassWindow(0, &SubclassProc), nullptr) << "no window, nothing replaced";
}
