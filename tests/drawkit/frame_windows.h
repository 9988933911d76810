// An owner window and a child inside it whose WM_CTLCOLOR answers are
// brushes of known colours, so the painter's borrowed brush can be seen.
#pragma once
#include "kv16/gdi.h"
#include "kv16/user.h"

constexpr COLORREF OWNER_BACKGROUND = RGB(255, 0, 255);
constexpr COLORREF CHILD_BACKGROUND = RGB(0, 255, 255);

class FrameWindows {
public:
    FrameWindows();
    ~FrameWindows();
    FrameWindows(const FrameWindows&) = delete;
    FrameWindows& operator=(const FrameWindows&) = delete;

    HWND owner() const { return owner_; }
    HWND child() const { return child_; }
    // The last WM_CTLCOLOR the owner was sent.
    static WPARAM lastOwnerWParam;
    static LPARAM lastOwnerLParam;

private:
    HWND owner_ = 0, child_ = 0;
};
