/*
 * Shows the key help in a child window and pages through it. Show collects the lines and creates
 * the window, Key advances first_, and Paint draws as many lines from there as RowsShown allows.
 * The window procedure is static and finds its object through `shown`, so that pointer has to be
 * set and cleared together with the window.
 */
#include "help_screen.h"

#include <algorithm>
#include <sstream>

#include "command_table.h"
#include "desktop_look.h"
#include "kv16/gdi.h"
#include "kv16/user.h"
#include "viewer_window.h"

namespace {

constexpr const char* kClassName = "KvFdHelpScreen";
constexpr int16_t kMargin = 6;

HelpScreen* shown = nullptr;  // one at a time

std::vector<std::string> HelpLines() {
    std::vector<std::string> lines = {"Keys of kvfd view (space or Page Down: the next page; any other key: back)", ""};
    std::istringstream text(KeyHelpText());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

}  // namespace

bool HelpScreen::Show(HWND parent, const RECT& area, uint32_t paper, uint32_t ink) {
    Close();
    paper_ = paper;
    ink_ = ink;
    WNDCLASS wc{};
    wc.lpfnWndProc = &HelpScreen::Procedure;
    wc.lpszClassName = kClassName;
    RegisterClass(&wc);  // fails harmlessly when it exists
    rowHeight_ = SystemFontHeight();
    lines_ = HelpLines();
    first_ = 0;
    // Set before the window is made, so that a paint during creation finds its object.
    shown = this;
    window_ = CreateWindow(kClassName, "", WS_CHILD | WS_VISIBLE, area.left, area.top, int16_t(area.right - area.left),
                           int16_t(area.bottom - area.top), parent, 0, 0, nullptr);
    if (!window_) shown = nullptr;
    return window_ != 0;
}

void HelpScreen::Close() {
    if (!window_) return;
    // The members are cleared first, so a message sent during destruction finds no screen to
    // paint. The window may already have gone, hence the IsWindow test.
    const HWND window = window_;
    window_ = 0;
    shown = nullptr;
    if (IsWindow(window)) DestroyWindow(window);
}

void HelpScreen::Place(const RECT& area) {
    if (window_)
        MoveWindow(window_, area.left, area.top, int16_t(area.right - area.left), int16_t(area.bottom - area.top), TRUE16);
}

size_t HelpScreen::RowsShown() const {
    if (!window_) return 0;
    RECT client;
    GetClientRect(window_, &client);
    // A client height of 200 with rows of 16 gives (200 - 12) / 16 = 11 rows. At least one row is
    // counted, so a very low window can still be paged.
    return size_t(std::max(1, (client.bottom - 2 * kMargin) / rowHeight_));
}

void HelpScreen::Key(UINT virtualKey) {
    const bool nextPage = virtualKey == VK_SPACE || virtualKey == VK_NEXT;
    // With 30 lines and 11 rows the pages start at 0, 11 and 22; the next page key closes the
    // screen, as 22 + 11 reaches past the end.
    if (!nextPage || first_ + RowsShown() >= lines_.size()) return Close();
    first_ += RowsShown();
    InvalidateRect(window_, nullptr, TRUE16);
}

void HelpScreen::Paint() {
    const WindowPaint paint(window_);
    paint.Fill(COLORREF(ResolveColour(paper_)));
    paint.Ink(COLORREF(ResolveColour(ink_)));
    const size_t last = std::min(lines_.size(), first_ + RowsShown());
    int16_t top = kMargin;
    for (size_t i = first_; i < last; ++i, top = int16_t(top + rowHeight_))
        TextOut(paint.Dc(), kMargin, top, lines_[i].c_str(), int16_t(lines_[i].size()));
}

LRESULT HelpScreen::Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT && shown) {
        // A paint that comes before CreateWindow returns would find window_ still 0, and Paint
        // draws through it.
        shown->window_ = hwnd;
        shown->Paint();
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
