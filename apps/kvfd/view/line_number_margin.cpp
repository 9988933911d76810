/*
 * Keeps a column of line numbers in step with the text control beside it. Follow reads the
 * control's position, row geometry and colours into fields and invalidates the window when one of
 * them differs; Paint later draws from those fields, asking the control only for its font. Window
 * messages reach the object through a file-level pointer that Create sets and the destructor
 * clears.
 */
#include "line_number_margin.h"

#include <algorithm>
#include <string>

#include "desktop_look.h"
#include "kv16/gdi.h"
#include "kv16/user.h"
#include "view_rows.h"
#include "viewer_window.h"

namespace {

constexpr const char* kClassName = "KvFdLineNumbers";
constexpr int kPadding = 4;  // either side of the numbers

LineNumberMargin* margin = nullptr;  // the viewer has one

// Half-way between the text's colour and the paper's: numbers that do not
// compete with the text.
COLORREF Muted(COLORREF ink, COLORREF paper) {
    COLORREF mixed = 0;
    // The channels are averaged one at a time so that no carry spills into the next: black ink on
    // white paper gives (0 + 255) / 2 = 127 in all three.
    for (int shift : {0, 8, 16}) mixed |= ((((ink >> shift) & 0xFF) + ((paper >> shift) & 0xFF)) / 2) << shift;
    return mixed;
}

ControlFrame FrameOf(const Document& doc) { return {doc.Number("BevelSize"), doc.Number("BorderStyle")}; }

}  // namespace

LineNumberMargin::~LineNumberMargin() {
    // A parent that is destroyed first takes its child windows with it, so the handle may already
    // be dead here.
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    if (margin == this) margin = nullptr;
}

bool LineNumberMargin::Create(HWND parent) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &LineNumberMargin::Procedure;
    wc.lpszClassName = kClassName;
    RegisterClass(&wc);  // fails harmlessly when it exists
    margin = this;
    // Created hidden and one pixel in size; Follow shows it once the margin is on.
    window_ = CreateWindow(kClassName, "", WS_CHILD, 0, 0, 1, 1, parent, 0, 0, nullptr);
    return window_ != 0;
}

int16_t LineNumberMargin::WidthFor(const Document& doc) const {
    if (!on_) return 0;
    // At least one digit, so an empty file still gets a column. With 12345 lines and digits 8
    // pixels wide, the width is 5 * 8 + 2 * 4 = 48.
    const int digits = int(std::to_string(std::max<int64_t>(doc.FileLines(), 1)).size());
    const int digitWidth = std::max(RowsOf(doc.Window(), FrameOf(doc)).digitWidth, 1);
    return int16_t(digits * digitWidth + 2 * kPadding);
}

void LineNumberMargin::Follow(const Document& doc) {
    ShowWindow(window_, on_ ? SW_SHOW : SW_HIDE);
    if (!on_) return;
    const RowLayout rows = RowsOf(doc.Window(), FrameOf(doc));
    const int32_t total = doc.Loaded() ? doc.Number("TotalLines") : 0;
    const int32_t controlTop = std::max<int32_t>(doc.Number("TopLineNumber"), 1);
    // The whole file's numbers; none past the part counted so far.
    const int64_t top = std::max<int64_t>(doc.TopLine(), 1);
    // In a windowed document a TopLine of 0 gives no number to start from, and the fallback of 1
    // above would label the rows wrongly, so none are numbered.
    const bool known = doc.TopLine() > 0 || !doc.Windowed();
    // Rows below the last line stay blank: with 100 lines in the control, its top at 95 and 40
    // rows in view, 6 rows are numbered. Both operands count within the control, unlike `top`,
    // which counts in the file.
    const int32_t numbered = total > 0 && known ? std::clamp<int32_t>(total - controlTop + 1, 0, rows.rows) : 0;
    const uint32_t paper = uint32_t(doc.Number("FillColor")), ink = uint32_t(doc.Number("TextColor"));
    // The control's window is compared too, since another document may show the same numbers at
    // the same place.
    if (doc.Window() == control_ && top == shownTop_ && numbered == numberedRows_ && rows.top == rowTop_ &&
        rows.height == rowHeight_ && paper == paper_ && ink == ink_)
        return;
    control_ = doc.Window();
    shownTop_ = top;
    numberedRows_ = numbered;
    rowTop_ = rows.top;
    rowHeight_ = rows.height;
    paper_ = paper;
    ink_ = ink;
    InvalidateRect(window_, nullptr, TRUE16);
}

void LineNumberMargin::Paint() {
    const WindowPaint paint(window_);
    const HDC dc = paint.Dc();
    const COLORREF paper = COLORREF(ResolveColour(paper_));
    paint.Fill(paper);
    const HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessage(control_, WM_GETFONT, 0, 0)));
    paint.Ink(Muted(COLORREF(ResolveColour(ink_)), paper));
    for (int32_t row = 0; row < numberedRows_; ++row) {
        const std::string number = std::to_string(shownTop_ + row);
        const int width = LOWORD(GetTextExtent(dc, number.c_str(), int16_t(number.size())));
        // Right-aligned: in a client 48 wide, a number 16 wide starts at 48 - 4 - 16 = 28.
        TextOut(dc, int16_t(paint.Client().right - kPadding - width), int16_t(rowTop_ + row * rowHeight_),
                number.c_str(), int16_t(number.size()));
    }
    // The font belongs to the control, so it is taken out of the device context before `paint`
    // goes out of scope.
    SelectObject(dc, old);
}

LRESULT LineNumberMargin::Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT && margin && margin->window_ == hwnd) {
        margin->Paint();
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
