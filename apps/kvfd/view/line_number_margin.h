// Line numbers beside the control's text (`#`, as less -N): a window of the
// viewer's own left of the control, a number on each of its rows, worked out
// from the control's font, frame and TopLineNumber. A paint costs the rows
// in view, whatever the size of the file.
#pragma once
#include <cstdint>

#include "document.h"
#include "kv16/types.h"

class LineNumberMargin {
public:
    LineNumberMargin() = default;
    LineNumberMargin(const LineNumberMargin&) = delete;
    LineNumberMargin& operator=(const LineNumberMargin&) = delete;
    ~LineNumberMargin();

    bool Create(HWND parent);
    HWND Window() const { return window_; }
    bool On() const { return on_; }
    void Toggle() { on_ = !on_; }
    // The width it takes beside the control for that document; 0 while off.
    int16_t WidthFor(const Document& doc) const;
    // What to show now, from the control; repaints when it changed.
    void Follow(const Document& doc);

    // What is shown: the number of the first row and how many rows have one.
    int64_t FirstNumber() const { return shownTop_; }
    int32_t NumberedRows() const { return numberedRows_; }

private:
    static LRESULT Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Paint();

    HWND window_ = 0;
    bool on_ = false;
    HWND control_ = 0;
    int64_t shownTop_ = 0;
    int32_t numberedRows_ = 0;
    int rowTop_ = 0, rowHeight_ = 0;
    uint32_t paper_ = 0, ink_ = 0;  // the control's colours
};
