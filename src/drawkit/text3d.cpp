/*
 * Draws one string in coloured passes chosen by style from a constant table. PassesOf picks the
 * row and DrawText3D walks it in order, so later passes paint over earlier ones and the main
 * colour lands last.
 */
#include "drawkit/text3d.h"

#include "kv16/gdi.h"

namespace {

struct TextPass {
    int colorSlot;  // 0 main, 1 light, 2 shadow
    int16_t dx, dy;
};
struct TextStylePasses {
    int count;
    TextPass passes[3];
};

constexpr int MAIN = 0, LIGHT = 1, SHADOW = 2;

constexpr TextStylePasses STYLE_PASSES[5] = {
    {1, {{MAIN, 0, 0}}},
    {2, {{LIGHT, 0, 0}, {MAIN, 1, 1}}},
    {3, {{LIGHT, 0, 0}, {SHADOW, 2, 2}, {MAIN, 1, 1}}},
    {2, {{LIGHT, 1, 1}, {MAIN, 0, 0}}},
    {3, {{SHADOW, 0, 0}, {LIGHT, 2, 2}, {MAIN, 1, 1}}},
};

const TextStylePasses& PassesOf(int16_t style) {
    // Row 0, a single unshifted pass, serves every style outside the table: 7 and -1 both end
    // there.
    return STYLE_PASSES[(style >= 1 && style <= 4) ? style : 0];
}

void OffsetRectBy(RECT* r, int dx, int dy) {
    r->left = int16_t(r->left + dx);
    r->right = int16_t(r->right + dx);
    r->top = int16_t(r->top + dy);
    r->bottom = int16_t(r->bottom + dy);
}

}  // namespace

void DrawText3D(HDC hdc, const char* text, int16_t length, RECT* rect, UINT format, int16_t style,
                HostColor mainColor, HostColor lightColor, HostColor shadowColor) {
    const RECT saved = *rect;
    const COLORREF savedTextColor = GetTextColor(hdc);
    const HostColor colors[3] = {mainColor, lightColor, shadowColor};
    const TextStylePasses& plan = PassesOf(style);

    int atX = 0, atY = 0;
    int previousBkMode = 0;
    for (int i = 0; i < plan.count; ++i) {
        const TextPass& pass = plan.passes[i];
        // Only the first pass may paint a background; the later ones lie on it.
        if (i == 1) previousBkMode = SetBkMode(hdc, TRANSPARENT);
        // Table offsets count from the entry position, so only the difference is applied: style 2
        // uses 0, 2, 1 and moves the rectangle by 0, +2, -1.
        OffsetRectBy(rect, pass.dx - atX, pass.dy - atY);
        atX = pass.dx;
        atY = pass.dy;
        SetTextColor(hdc, ResolveColor(colors[pass.colorSlot]));
        DrawText(hdc, text, length, rect, format);
    }
    // After a single pass the mode was never changed and previousBkMode holds no saved value.
    if (plan.count > 1) SetBkMode(hdc, previousBkMode);

    SetTextColor(hdc, savedTextColor);
    *rect = saved;
}
