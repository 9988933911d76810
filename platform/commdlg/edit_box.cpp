// Single-line edit box: the text lives in the window text; the extra
// words hold the selection, the length limit and the horizontal scroll.
#include <algorithm>

#include "dialog_controls.h"

namespace kv16::commdlg {
namespace {
// Byte offsets of the window words. Anchor, caret and scroll are themselves byte offsets into the
// text, not character counts.
constexpr int kAnchor = 0, kCaret = 2, kLimit = 4, kScroll = 6;
constexpr UINT kDefaultLimit = 30000;

UINT Word(HWND hwnd, int at) { return GetWindowWord(hwnd, at); }
void SetWord(HWND hwnd, int at, UINT v) { SetWindowWord(hwnd, at, WORD(v)); }

struct Selection {
    size_t start, end;
};
// The anchor may lie after the caret; the pair is put in order here, so callers can rely on start
// <= end.
Selection SelectionOf(HWND hwnd) {
    const size_t a = Word(hwnd, kAnchor), c = Word(hwnd, kCaret);
    return {std::min(a, c), std::max(a, c)};
}

// Stores the ends as given and asks for a repaint, which also scrolls the caret into view. It does
// not check them against the text length.
void Select(HWND hwnd, size_t anchor, size_t caret) {
    SetWord(hwnd, kAnchor, UINT(anchor));
    SetWord(hwnd, kCaret, UINT(caret));
    InvalidateRect(hwnd, nullptr, FALSE16);
}

void SetSelectionFromMessage(HWND hwnd, LPARAM lParam) {
    const size_t length = size_t(GetWindowTextLength(hwnd));
    // 0xFFFF stands for the end of the text, and larger offsets are cut to it. With 5 characters,
    // a low word of 2 and a high word of 0xFFFF put the anchor at 2 and the caret at 5.
    auto clampEnd = [length](WORD v) { return v == 0xFFFF ? length : std::min<size_t>(v, length); };
    Select(hwnd, clampEnd(LOWORD(DWORD(lParam))), clampEnd(HIWORD(DWORD(lParam))));
}

// Replaces the selection by `insert`; beeps and refuses when the result
// would pass the limit.
void ReplaceSelection(HWND hwnd, const std::string& insert) {
    const std::string text = ReadWindowText(hwnd);
    // A text that could not be read or stored (no memory for its block)
    // leaves the selection beyond it.
    Selection s = SelectionOf(hwnd);
    s.start = std::min(s.start, text.size());
    s.end = std::min(s.end, text.size());
    // Both ends were cut to the text, so the subtraction cannot wrap. Replacing 2 to 5 in a text
    // of 10 by one character gives 10 - 3 + 1 = 8 to compare with the limit.
    if (text.size() - (s.end - s.start) + insert.size() > Word(hwnd, kLimit)) {
        MessageBeep(0);
        return;
    }
    // Sending WM_SETTEXT instead would put the caret at 0 and send its own EN_CHANGE.
    StoreWindowTextDirectly(hwnd, text.substr(0, s.start) + insert + text.substr(s.end));
    Select(hwnd, s.start + insert.size(), s.start + insert.size());
    // The parent hears last, so it finds the new text and caret already in place if it asks for
    // them.
    NotifyParent(hwnd, EN_CHANGE);
}

// Offsets of the characters next to `at`, in the active code page.
size_t NextCharacter(const std::string& text, size_t at) {
    // AnsiNext steps over both bytes of a double-byte character. The test keeps the result within
    // the text.
    return at >= text.size() ? text.size() : size_t(AnsiNext(text.c_str() + at) - text.c_str());
}
size_t PreviousCharacter(const std::string& text, size_t at) {
    // A trail byte cannot be told from a single character by looking backwards, so AnsiPrev needs
    // the start of the text as well.
    return at == 0 ? 0 : size_t(AnsiPrev(text.c_str(), text.c_str() + std::min(at, text.size())) - text.c_str());
}

// Backspace or Delete: the selection, else one character before or after.
void Erase(HWND hwnd, bool forward) {
    Selection s = SelectionOf(hwnd);
    if (s.start == s.end) {
        const std::string text = ReadWindowText(hwnd);
        // At the edge of the text there is nothing to erase: no beep and no EN_CHANGE.
        if (forward ? s.end >= text.size() : s.start == 0) return;
        // Widens the empty selection over one character. Backspace at 2 in "abc" selects 1 to 2,
        // which leaves "ac" with the caret at 1.
        forward ? s.end = NextCharacter(text, s.end) : s.start = PreviousCharacter(text, s.start);
        // ReplaceSelection reads the selection from the window words, so the widened one must be
        // stored first.
        Select(hwnd, s.start, s.end);
    }
    ReplaceSelection(hwnd, "");
}

void OnChar(HWND hwnd, WPARAM ch) {
    // Backspace arrives as a character, while Delete arrives only as a key and is handled in
    // OnKeyDown.
    if (ch == '\b') {
        Erase(hwnd, false);
        return;
    }
    if (ch < 0x20 || ch == 0x7F || ch > 0xFF) return;  // control characters are not text
    ReplaceSelection(hwnd, std::string(1, char(ch)));
}

// Equal anchor and caret make an empty selection.
void MoveCaret(HWND hwnd, size_t to) { Select(hwnd, to, to); }

bool OnKeyDown(HWND hwnd, WPARAM vk) {
    const std::string text = ReadWindowText(hwnd);
    const size_t length = text.size();
    const Selection s = SelectionOf(hwnd);
    switch (vk) {
    // With a selection, an arrow key only collapses it to the edge on its side: from 2 to 5, Left
    // goes to 2 and Right to 5.
    case VK_LEFT: MoveCaret(hwnd, s.start == s.end ? PreviousCharacter(text, s.start) : s.start); return true;
    case VK_RIGHT: MoveCaret(hwnd, s.start == s.end ? NextCharacter(text, s.end) : s.end); return true;
    case VK_HOME: MoveCaret(hwnd, 0); return true;
    case VK_END: MoveCaret(hwnd, length); return true;
    case VK_DELETE: Erase(hwnd, true); return true;
    }
    return false;
}

int16_t Width(HDC hdc, const std::string& text, size_t from, size_t to) {
    if (to <= from) return 0;
    // The low word of the extent is the width; the high word is the height.
    return int16_t(LOWORD(GetTextExtent(hdc, text.data() + from, int16_t(to - from))));
}

// First shown character: moved only as far as needed to show the caret.
size_t ScrollForCaret(HWND hwnd, HDC hdc, const std::string& text, int16_t available) {
    const size_t caret = std::min<size_t>(Word(hwnd, kCaret), text.size());
    // A caret left of the shown part pulls the start back to it. Otherwise the loop drops whole
    // characters from the left until the stretch up to the caret fits.
    size_t first = std::min<size_t>(Word(hwnd, kScroll), caret);
    while (first < caret && Width(hdc, text, first, caret) > available) first = NextCharacter(text, first);
    // This runs during painting, so the word is written without invalidating; a repaint request
    // here would never end.
    SetWord(hwnd, kScroll, UINT(first));
    return first;
}

// x is passed by reference and moves on by the width drawn, so successive pieces join up.
void DrawPiece(HDC hdc, int16_t& x, int16_t y, const std::string& text, size_t from, size_t to) {
    if (to <= from) return;
    TextOut(hdc, x, y, text.data() + from, int16_t(to - from));
    x = int16_t(x + Width(hdc, text, from, to));
}

void DrawEditText(HWND hwnd, HDC hdc, const RECT& area) {
    const std::string text = ReadWindowText(hwnd);
    const bool focused = GetFocus() == hwnd;
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    const int16_t y = int16_t(area.top + (area.bottom - area.top - tm.tmHeight) / 2);
    // One pixel is held back so that a caret at the end of the text still fits inside the area.
    const size_t first = ScrollForCaret(hwnd, hdc, text, int16_t(area.right - area.left - 1));
    // Without the focus no highlight is shown, though the stored selection stays and EM_GETSEL
    // still returns it.
    const Selection s = focused ? SelectionOf(hwnd) : Selection{0, 0};
    // Cuts the selection to the shown part. With first 4, selection 2 to 6 and length 9, the
    // pieces are 4 to 4 (empty), 4 to 6 highlighted and 6 to 9. ScrollForCaret keeps first within
    // the text, as clamp requires.
    const size_t selStart = std::clamp(s.start, first, text.size()), selEnd = std::clamp(s.end, first, text.size());
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    int16_t x = area.left;
    DrawPiece(hdc, x, y, text, first, selStart);
    // In opaque mode TextOut fills the background behind the letters, which makes the highlight
    // bar.
    SetBkMode(hdc, OPAQUE);
    SetBkColor(hdc, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    DrawPiece(hdc, x, y, text, selStart, selEnd);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    DrawPiece(hdc, x, y, text, selEnd, text.size());
    if (!focused) return;
    // The caret is a one-pixel bar drawn with the text, so it moves only through a repaint.
    const size_t caret = std::clamp<size_t>(Word(hwnd, kCaret), first, text.size());
    const int16_t caretX = int16_t(area.left + Width(hdc, text, first, caret));
    FillWithColor(hdc, RECT{caretX, int16_t(area.top + 1), int16_t(caretX + 1), int16_t(area.bottom - 1)},
                  COLOR_WINDOWTEXT);
}

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The bevel is drawn before the clip region is set, since that region leaves the border out.
    DrawBevel(hdc, rc, false);
    const RECT inside = Inset(rc, 2);
    FillWithColor(hdc, inside, COLOR_WINDOW);
    HRGN clip = CreateRectRgnIndirect(&inside);
    SelectClipRgn(hdc, clip);
    // SelectClipRgn works on a copy of the region, so this one can go at once.
    DeleteObject(clip);
    HFONT font = CreateDialogFont();
    HGDIOBJ oldFont = SelectObject(hdc, font);
    DrawEditText(hwnd, hdc, RECT{int16_t(inside.left + 2), inside.top, int16_t(inside.right - 1), inside.bottom});
    SelectObject(hdc, oldFont);
    DeleteObject(font);
    SelectClipRgn(hdc, 0);
    EndPaint(hwnd, &ps);
}
}  // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // The extra bytes start as zero, and a limit of 0 would refuse all typing.
    case WM_CREATE: SetWord(hwnd, kLimit, kDefaultLimit); return 0;
    case WM_SETTEXT: {
        const LRESULT stored = DefWindowProc(hwnd, msg, wParam, lParam);
        // Offsets into the old text mean nothing in the new one, so scroll and selection go back
        // to the start before the parent is told.
        SetWord(hwnd, kScroll, 0);
        Select(hwnd, 0, 0);
        NotifyParent(hwnd, EN_CHANGE);
        return stored;
    }
    // Zero asks for the largest limit the word can hold.
    case EM_LIMITTEXT: SetWord(hwnd, kLimit, wParam ? wParam : 0xFFFF); return 0;
    case EM_SETSEL: SetSelectionFromMessage(hwnd, lParam); return 0;
    case EM_GETSEL: {
        const Selection s = SelectionOf(hwnd);
        return LRESULT(MAKELONG(WORD(s.start), WORD(s.end)));
    }
    // Asks the dialog handling to pass characters on and to select the text with EM_SETSEL when
    // the focus moves here.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL;
    // Taking the focus selects the whole text with the caret at its end, so typing replaces it.
    case WM_SETFOCUS: Select(hwnd, 0, size_t(GetWindowTextLength(hwnd))); return 0;
    case WM_KILLFOCUS:
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE16); return 0;
    case WM_LBUTTONDOWN:
        // A click only moves the focus, which selects everything through WM_SETFOCUS; in a focused
        // box it changes nothing.
        if (IsWindowEnabled(hwnd) && GetFocus() != hwnd) SetFocus(hwnd);
        return 0;
    case WM_CHAR: OnChar(hwnd, wParam); return 0;
    case WM_KEYDOWN:
        if (OnKeyDown(hwnd, wParam)) return 0;
        break;
    case WM_PAINT: Paint(hwnd); return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace kv16::commdlg
