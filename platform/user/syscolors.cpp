// System colours with the classic default scheme, and the brushes USER
// derives from them.
#include <array>
#include <cstdlib>

#include "kv16/gdi.h"
#include "kv16/testing.h"
#include "user_state.h"

namespace kv16::user {
namespace {
constexpr std::array<COLORREF, SYSCOLOR_COUNT> kDefaultScheme = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(192, 192, 192),  // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_INACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(255, 255, 255),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
};
std::array<COLORREF, SYSCOLOR_COUNT> colors = kDefaultScheme;
HBRUSH ctlColorBrush = 0;
COLORREF ctlColorBrushColor = 0;

bool BrushHasColor(HBRUSH brush, COLORREF color) {
    LOGBRUSH lb{};
    return brush && GetObject(brush, int16_t(sizeof lb), &lb) == int16_t(sizeof lb) && lb.lbColor == color;
}

// The kept brush goes when its colour does. A handle that no longer shows
// the colour it was made with belongs to someone else after a GDI reset.
void ReleaseCtlColorBrush() {
    if (BrushHasColor(ctlColorBrush, ctlColorBrushColor)) DeleteObject(ctlColorBrush);
    ctlColorBrush = 0;
}
}  // namespace

// A class background of COLOR_x + 1 stands for that system colour.
HBRUSH BrushForBackground(HBRUSH classBrush, bool* temporary) {
    *temporary = classBrush >= 1 && classBrush <= SYSCOLOR_COUNT;
    return *temporary ? CreateSolidBrush(colors[classBrush - 1]) : classBrush;
}

void ResetColors() { colors = kDefaultScheme; }

}  // namespace kv16::user

using namespace kv16::user;

COLORREF GetSysColor(int index) {
    return index >= 0 && index < SYSCOLOR_COUNT ? colors[size_t(index)] : 0;
}

void SetSysColors(int count, const int* indices, const COLORREF* values) {
    if (!indices || !values) return;
    for (int i = 0; i < count; ++i)
        if (indices[i] >= 0 && indices[i] < SYSCOLOR_COUNT) colors[size_t(indices[i])] = values[i] & 0x00FFFFFF;
    InvalidateRect(0, nullptr, TRUE16);
}

void ResetSysColors() {
    ResetColors();
    ReleaseCtlColorBrush();
    InvalidateRect(0, nullptr, TRUE16);
}

// Callers borrow the brush and never delete it. White, the default window
// colour, is the stock brush; any other colour gets one kept brush, made
// again when the colour changed or GDI was reset.
HBRUSH GetDefaultCtlColorBrush(HDC) {
    const COLORREF window = colors[COLOR_WINDOW];
    if (window == RGB(255, 255, 255)) return HBRUSH(GetStockObject(WHITE_BRUSH));
    if (!BrushHasColor(ctlColorBrush, window)) {
        ReleaseCtlColorBrush();
        ctlColorBrush = CreateSolidBrush(window);
        ctlColorBrushColor = window;
        static const bool releasedAtExit = std::atexit(&ReleaseCtlColorBrush) == 0;  // leak checks see no kept brush
        (void)releasedAtExit;
    }
    return ctlColorBrush;
}
