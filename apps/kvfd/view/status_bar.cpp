/*
 * Shows a wrapped text in a child window and carries commands through that window's message queue.
 * Height and painting both take their rows from the same wrapping, so a bar of the computed height
 * has room for each row painted at that width. Posted commands and timers meet in one message
 * handler, which passes them to the stored callback. Creation comes before posting or repeating,
 * which fail without a window.
 */
#include "status_bar.h"

#include <algorithm>
#include <utility>

#include "kv16/gdi.h"
#include "kv16/user.h"
#include "text_wrap.h"
#include "viewer_window.h"

namespace {

constexpr const char* kClassName = "KvFdStatusBar";
constexpr UINT kCommandMessage = WM_USER + 1;
constexpr int16_t kMargin = 3, kTextIndent = 4;
constexpr size_t kMaxRows = 6;

}  // namespace

StatusBar::~StatusBar() {
    OwnedWindows<StatusBar>::Destroy(window_);
}

bool StatusBar::Create(HWND parent, CommandHandler handler) {
    handler_ = std::move(handler);
    // Set before HeightFor below, which multiplies by it; at 0 the bar would be no higher than its
    // margins.
    rowHeight_ = SystemFontHeight();
    RECT client;
    GetClientRect(parent, &client);
    const int16_t height = HeightFor(client.right);
    window_ = OwnedWindows<StatusBar>::Create(this, kClassName, HBRUSH(COLOR_BTNFACE + 1), WS_CHILD | WS_VISIBLE,
                                              RECT{0, int16_t(client.bottom - height), client.right, client.bottom},
                                              parent);
    return window_ != 0;
}

void StatusBar::SetText(const std::string& text) {
    if (text == text_) return;
    // Kept even without a window, so Create can size itself for a text set earlier. The window is
    // repainted but not resized: when the row count changes, the caller has to apply HeightFor
    // again.
    text_ = text;
    if (window_) InvalidateRect(window_, nullptr, TRUE16);
}

std::vector<std::string> StatusBar::Rows(int16_t width) const {
    const HDC dc = GetDC(0);
    const MeasureText measure = [dc](std::string_view piece) {
        // The length passed is 16 bits wide, so a longer piece is measured by its first 32767
        // bytes.
        return int(LOWORD(GetTextExtent(dc, piece.data(), int16_t(std::min<size_t>(piece.size(), 0x7FFF)))));
    };
    std::vector<std::string> rows = WrapText(text_, width - 2 * kTextIndent, kMaxRows, measure);
    ReleaseDC(0, dc);
    return rows;
}

int16_t StatusBar::HeightFor(int16_t width) const {
    // Two rows of height 16 give 2 * 16 + 2 * 3 = 38.
    return int16_t(int(Rows(width).size()) * rowHeight_ + 2 * kMargin);
}

bool StatusBar::Post(UINT command) const { return window_ && PostMessage(window_, kCommandMessage, command, 0); }

bool StatusBar::Repeat(UINT command, UINT everyMs) const {
    // The command doubles as the timer's id, which is how Handle and StopRepeating know it again.
    return window_ && SetTimer(window_, command, everyMs, nullptr) != 0;
}

void StatusBar::StopRepeating(UINT command) const {
    if (window_) KillTimer(window_, command);
}

void StatusBar::Paint() {
    const WindowPaint paint(window_);
    const RECT& client = paint.Client();
    // A shadow line separates the bar from the control above it.
    FillSolid(paint.Dc(), RECT{0, 0, client.right, 1}, GetSysColor(COLOR_BTNSHADOW));
    paint.Ink(GetSysColor(COLOR_BTNTEXT));
    int16_t top = kMargin;
    for (const std::string& row : Rows(client.right)) {
        RECT text{kTextIndent, top, int16_t(client.right - kTextIndent), int16_t(top + rowHeight_)};
        DrawText(paint.Dc(), row.c_str(), int16_t(row.size()), &text, DT_SINGLELINE | DT_NOPREFIX);
        top = int16_t(top + rowHeight_);
    }
}

bool StatusBar::Handle(HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    if (msg != kCommandMessage && msg != WM_TIMER) return false;
    if (handler_) handler_(wParam);  // a timer's id is the command
    result = 0;
    return true;
}
