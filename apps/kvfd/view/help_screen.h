// The list of keys on the screen (`h`): a window of the viewer's own over
// the control, the text made from the command table, a page at a time. Page
// keys turn its pages; any other key, or a page key on the last page, closes it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kv16/types.h"

class HelpScreen {
public:
    HelpScreen() = default;
    HelpScreen(const HelpScreen&) = delete;
    HelpScreen& operator=(const HelpScreen&) = delete;
    ~HelpScreen() { Close(); }

    // Opens over `area` of `parent` in the colours of the text (colour
    // property values); false when the window cannot be made.
    bool Show(HWND parent, const RECT& area, uint32_t paper, uint32_t ink);
    void Close();
    bool Open() const { return window_ != 0; }
    void Place(const RECT& area);
    // A key pressed while open.
    void Key(UINT virtualKey);

    const std::vector<std::string>& Lines() const { return lines_; }
    size_t FirstShown() const { return first_; }
    size_t RowsShown() const;

private:
    static LRESULT Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Paint();

    HWND window_ = 0;
    int16_t rowHeight_ = 16;
    std::vector<std::string> lines_;
    size_t first_ = 0;
    uint32_t paper_ = 0, ink_ = 0;
};
