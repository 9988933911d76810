/*
 * Gives tests an owner popup and a child window whose procedures answer WM_CTLCOLOR with a known
 * solid brush. The constructor makes the brushes before the windows, so the procedures have an
 * answer from the first message on. The brushes and the recorded parameters are shared by all
 * FrameWindows objects, so a second object alive at the same time would replace the first one's
 * brushes.
 */
#include "frame_windows.h"

namespace {

HBRUSH ownerBrush = 0, childBrush = 0;

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CTLCOLOR) {
        FrameWindows::lastOwnerWParam = wParam;
        FrameWindows::lastOwnerLParam = lParam;
        return ownerBrush;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CTLCOLOR) return childBrush;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterOnce(const char* name, WNDPROC proc) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

}  // namespace

WPARAM FrameWindows::lastOwnerWParam = 0;
LPARAM FrameWindows::lastOwnerLParam = 0;

FrameWindows::FrameWindows() {
    // The brushes live as long as the windows; tests count objects around calls only.
    ownerBrush = CreateSolidBrush(OWNER_BACKGROUND);
    childBrush = CreateSolidBrush(CHILD_BACKGROUND);
    RegisterOnce("DrawkitOwner", OwnerProc);
    RegisterOnce("DrawkitChild", ChildProc);
    owner_ = CreateWindow("DrawkitOwner", "", WS_POPUP | WS_VISIBLE, 10, 10, 200, 150, 0, 0, 0, nullptr);
    child_ = CreateWindow("DrawkitChild", "", WS_CHILD | WS_VISIBLE, 5, 5, 100, 80, owner_, 0, 0, nullptr);
}

FrameWindows::~FrameWindows() {
    // The windows go first, so that no window procedure can hand out a deleted brush.
    DestroyWindow(owner_);
    DeleteObject(ownerBrush);
    DeleteObject(childBrush);
}
