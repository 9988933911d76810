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
struct KeptBrush {
    HBRUSH brush = 0;
    COLORREF color = 0;
};
std::array<KeptBrush, SYSCOLOR_COUNT> keptBrushes{};

bool BrushHasColor(HBRUSH brush, COLORREF color) {
    LOGBRUSH lb{};
    return brush && GetObject(brush, int16_t(sizeof lb), &lb) == int16_t(sizeof lb) && lb.lbColor == color;
}

// A kept brush goes when its colour does. A handle that no longer shows
// the colour it was made with belongs to someone else after a GDI reset.
void Release(KeptBrush& kept) {
    if (BrushHasColor(kept.brush, kept.color)) DeleteObject(kept.brush);
    kept.brush = 0;
}

void ReleaseKeptBrushes() {
    for (KeptBrush& kept : keptBrushes) Release(kept);
}

// The stock brush of that colour, if there is one.
HBRUSH StockBrushOf(COLORREF color) {
    for (int stock : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH}) {
        const auto brush = HBRUSH(GetStockObject(stock));
        if (BrushHasColor(brush, color)) return brush;
    }
    return 0;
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
    ReleaseKeptBrushes();
    InvalidateRect(0, nullptr, TRUE16);
}

// Callers borrow the brush and never delete it. A colour that a stock brush
// has gets the stock brush; any other gets one kept brush per index, made
// again when the colour changed or GDI was reset.
HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= SYSCOLOR_COUNT) return 0;
    const COLORREF color = colors[size_t(index)];
    if (const HBRUSH stock = StockBrushOf(color)) return stock;
    KeptBrush& kept = keptBrushes[size_t(index)];
    if (!BrushHasColor(kept.brush, color)) {
        Release(kept);
        kept = {CreateSolidBrush(color), color};
        static const bool releasedAtExit = std::atexit(&ReleaseKeptBrushes) == 0;  // leak checks see no kept brush
        (void)releasedAtExit;
    }
    return kept.brush;
}

HBRUSH GetDefaultCtlColorBrush(HDC) { return GetSysColorBrush(COLOR_WINDOW); }
