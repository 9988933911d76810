// Contract between the platform's USER and GDI halves: USER knows window
// geometry and z-order, GDI owns the screen surface and device contexts.
#pragma once
#include <vector>
#include "kv16/types.h"
#include "region.h"

namespace kv16 {

// ---- Implemented by USER ---------------------------------------------------
struct WindowGeometry {
    bool valid = false;
    int16_t originX = 0, originY = 0;  // screen position of the DC's (0, 0)
    Region visible;                    // screen pixels the window may paint
};
// Client area (clientArea = true) or whole window, clipped by parents, by
// windows above it (later siblings with WS_CLIPSIBLINGS, top-level z-order),
// and by its children when the window has WS_CLIPCHILDREN.
WindowGeometry QueryWindowGeometry(HWND hwnd, bool clientArea);
HWND DesktopWindowHandle();

// ---- Implemented by GDI ----------------------------------------------------
// A display DC drawing onto the screen with the given geometry; `paintClip`
// (screen coordinates) further limits it for BeginPaint.
HDC CreateDisplayDC(HWND hwnd, const WindowGeometry& g, const Region* paintClip);
void DeleteDisplayDC(HDC hdc);
HWND WindowOfDC(HDC hdc);
// Screen surface access for USER (ScrollWindow moves pixels, scroll bars
// draw through ordinary DCs).
void EnsureScreen(int16_t width, int16_t height);
void MoveScreenPixels(const RECT& source, int16_t dx, int16_t dy, const Region& clip);
void NotifyScreenChanged();
// Drops all GDI objects and DCs (tests).
void ResetGdi();

}  // namespace kv16
