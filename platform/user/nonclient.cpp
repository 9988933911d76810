// Non-client area: frame layout, hit testing and drawing of the border,
// the caption bar and the scroll bars.
#include <algorithm>

#include "kv16/gdi.h"
#include "user_state.h"

namespace kv16::user {

// Derives the parts of a window's frame from its rectangle and style, and uses that one layout for
// hit testing, drawing and coordinate conversion. ComputeLayout counts from the window's outer
// corner; WindowScreenRect and ClientScreenRect call each other up the parent chain to reach the
// screen. DrawNonClient paints the frame and clears nonClientDirty, while FlushNonClient draws
// only if that flag is set.
static bool HasBorder(DWORD style) { return style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME); }
// WS_CAPTION spans more than one bit, so the whole mask must match; a plain WS_BORDER window has
// no caption.
static bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

FrameLayout ComputeLayout(const Window& w) {
    FrameLayout f;
    const int width = std::max(0, w.rect.right - w.rect.left);
    const int height = std::max(0, w.rect.bottom - w.rect.top);
    f.window = {0, 0, width, height};
    f.border = HasBorder(w.style) ? 1 : 0;
    // The lower bound keeps the rectangle from turning inside out: a bordered window 1 wide gets
    // left 1 and right 1, while one 100 wide gets 1 to 99.
    IRect inner{f.border, f.border, std::max(f.border, width - f.border), std::max(f.border, height - f.border)};
    if (HasCaption(w.style)) {
        f.caption = {inner.left, inner.top, inner.right, std::min(inner.bottom, inner.top + kCaptionHeight)};
        inner.top = f.caption.bottom;
    }
    f.hasV = w.style & WS_VSCROLL;
    f.hasH = w.style & WS_HSCROLL;
    IRect client = inner;
    if (f.hasV) client.right = std::max(client.left, client.right - kScrollBarSize);
    if (f.hasH) client.bottom = std::max(client.top, client.bottom - kScrollBarSize);
    // Each bar ends where the client area ends, so two bars do not overlap and the square between
    // them is left for the corner.
    if (f.hasV) f.vbar = {client.right, inner.top, inner.right, client.bottom};
    if (f.hasH) f.hbar = {inner.left, client.bottom, client.right, inner.bottom};
    if (f.hasV && f.hasH) f.corner = {client.right, client.bottom, inner.right, inner.bottom};
    f.client = client;
    return f;
}

IRect WindowScreenRect(const Window& w) {
    IRect r = w.rect;
    Window* p = Find(w.parent);
    // A child's rectangle is relative to its parent's client area: with that area at (50, 70), a
    // child at (10, 5) is at (60, 75) on the screen.
    if (!p || IsTopLevel(w)) return r;
    IRect pc = ClientScreenRect(*p);
    return {r.left + pc.left, r.top + pc.top, r.right + pc.left, r.bottom + pc.top};
}

IRect ClientScreenRect(const Window& w) {
    IRect s = WindowScreenRect(w);
    IRect c = ComputeLayout(w).client;
    return {s.left + c.left, s.top + c.top, s.left + c.right, s.top + c.bottom};
}

int HitTest(const Window& w, int screenX, int screenY) {
    IRect s = WindowScreenRect(w);
    if (!s.Contains(screenX, screenY)) return HTNOWHERE;
    const int x = screenX - s.left, y = screenY - s.top;
    FrameLayout f = ComputeLayout(w);
    if (f.client.Contains(x, y)) return HTCLIENT;
    if (f.vbar.Contains(x, y)) return HTVSCROLL;
    if (f.hbar.Contains(x, y)) return HTHSCROLL;
    if (f.caption.Contains(x, y)) return HTCAPTION;
    // The corner between two scroll bars also ends up here.
    return HTBORDER;
}

void FillSolid(HDC hdc, const IRect& r, COLORREF color) {
    if (r.Empty()) return;
    HBRUSH brush = CreateSolidBrush(color);
    RECT rc = ToRECT(r);
    FillRect(hdc, &rc, brush);
    DeleteObject(brush);
}

static void DrawFrame(HDC hdc, const FrameLayout& f) {
    if (!f.border) return;
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    RECT rc = ToRECT(f.window);
    FrameRect(hdc, &rc, brush);
    DeleteObject(brush);
}

static void DrawCaption(HDC hdc, const Window& w, const FrameLayout& f) {
    if (f.caption.Empty()) return;
    const bool active = GetActiveWindow() == w.handle;
    FillSolid(hdc, f.caption, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    // The caption's last row is a dividing line, which is why the text rectangle stops one row
    // short.
    FillSolid(hdc, {f.caption.left, f.caption.bottom - 1, f.caption.right, f.caption.bottom},
              GetSysColor(COLOR_WINDOWFRAME));
    if (w.text.empty()) return;
    RECT text = ToRECT({f.caption.left, f.caption.top, f.caption.right, f.caption.bottom - 1});
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_WINDOWTEXT));
    DrawText(hdc, w.text.c_str(), int16_t(w.text.size()), &text,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(hdc, oldColor);
    SetBkMode(hdc, oldMode);
}

void DrawNonClient(HWND hwnd) {
    Window* w = Find(hwnd);
    // A hidden window keeps its dirty flag, so the frame is still drawn once it shows.
    if (!w || !IsShown(*w)) return;
    // Cleared before the return below; a window without frame parts would otherwise stay dirty and
    // be flushed on each search for a paint.
    w->nonClientDirty = false;
    FrameLayout f = ComputeLayout(*w);
    if (!f.border && f.caption.Empty() && !f.hasV && !f.hasH) return;
    HDC hdc = CreateWindowDC(hwnd);
    DrawFrame(hdc, f);
    DrawCaption(hdc, *w, f);
    FillSolid(hdc, f.corner, GetSysColor(COLOR_BTNFACE));
    kv16::DeleteDisplayDC(hdc);
    if (f.hasV) DrawScrollBar(hwnd, SB_VERT);
    if (f.hasH) DrawScrollBar(hwnd, SB_HORZ);
}

void FlushNonClient(HWND hwnd) {
    Window* w = Find(hwnd);
    if (w && w->nonClientDirty) DrawNonClient(hwnd);
}

}  // namespace kv16::user
