// Text layout and drawing: TextOut, DrawText and extents.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gdi_surface.h"
#include "gdi_dc.h"
#include "gdi_painting.h"
#include "gdi_metafile.h"
#include "gdi_text.h"

using namespace kv16;
using namespace kv16::gdi;

namespace {

struct RunItem {
    uint32_t codePoint;
    int x;           // from the start of the run
    bool underline;  // '&' mnemonic
};
struct Run {
    std::vector<RunItem> items;
    int width = 0;
};

// Tab stops count from the start of the run; tabWidth 0 draws tabs as glyphs.
Run LayoutRun(const FontInstance& f, const char* s, int n, bool prefixes, int tabWidth) {
    Run run;
    run.items.reserve(size_t(n));
    int x = 0;
    for (int i = 0; i < n;) {
        bool underline = false;
        if (prefixes && s[i] == '&') {
            if (i + 1 >= n) break;  // a trailing '&' shows nothing
            underline = s[++i] != '&';
        }
        const TextUnit unit = NextTextUnit(s, n, i);
        i += unit.bytes;
        if (!unit.shown) continue;
        if (tabWidth > 0 && unit.codePoint == '\t') {
            x = (x / tabWidth + 1) * tabWidth;
            continue;
        }
        run.items.push_back({unit.codePoint, x, underline});
        x += GlyphOf(f, unit.codePoint).advance;
    }
    run.width = x;
    return run;
}

int UnderlineRow(const FontInstance& f, int baseline) { return baseline + (f.descent >= 2 ? 1 : 0); }

// Whether every pixel of the row is `px`.
bool AllAre(const uint32_t* row, int n, uint32_t px) {
    uint32_t differ = 0;
    for (int x = 0; x < n; ++x) differ |= row[x] ^ px;
    return differ == 0;
}

// The glyph's pixels in `piece` of the surface, the glyph's box at (gx, gy).
// Over a plain colour (the cell an opaque text filled first) its rows come
// ready blended from the glyph; else each pixel is blended as it lies.
void PaintGlyphPiece(Surface& s, const Glyph& g, uint32_t px, int gx, int gy, const IRect& piece) {
    const int width = piece.right - piece.left;
    const uint32_t under = s.Row(piece.top)[piece.left];
    bool plain = true;
    for (int y = piece.top; y < piece.bottom && plain; ++y) plain = AllAre(s.Row(y) + piece.left, width, under);
    if (plain) {
        const std::vector<uint32_t>& inked = InkedGlyph(g, px, under, s.mono);
        for (int y = piece.top; y < piece.bottom; ++y)
            std::memcpy(s.Row(y) + piece.left, inked.data() + size_t((y - gy) * g.width + (piece.left - gx)),
                        size_t(width) * sizeof(uint32_t));
        return;
    }
    for (int y = piece.top; y < piece.bottom; ++y) {
        const uint8_t* bits = g.bits.data() + size_t((y - gy) * g.width);
        uint32_t* row = s.Row(y);
        for (int x = piece.left; x < piece.right; ++x)
            if (const uint8_t coverage = bits[x - gx]) row[x] = Shade(s.mono, row[x], px, coverage);
    }
}

// Glyph pixels in the text colour only, blended by their coverage; (sx, sy)
// is the cell's top-left on the surface.
void PaintRun(const Target& t, const FontInstance& f, const LOGFONT& lf, const Run& run, int sx, int sy) {
    Surface& s = *t.surface;
    uint32_t px = FitPixel(s, PixelOf(t.dc->state.text));
    int baseline = sy + f.ascent;
    int underline = UnderlineRow(f, baseline);
    for (const RunItem& item : run.items) {
        const Glyph& g = GlyphOf(f, item.codePoint);
        int gx = sx + item.x + g.left, gy = baseline - g.top;
        ForEachClipped(t, {gx, gy, gx + g.width, gy + g.height},
                       [&](const IRect& piece) { PaintGlyphPiece(s, g, px, gx, gy, piece); });
        if (item.underline) FillSolid(t, {sx + item.x, underline, sx + item.x + g.advance, underline + 1}, px);
    }
    if (lf.lfUnderline) FillSolid(t, {sx, underline, sx + run.width, underline + 1}, px);
    if (lf.lfStrikeOut) {
        int row = baseline - std::max(1, f.em * 27 / 100);
        FillSolid(t, {sx, row, sx + run.width, row + 1}, px);
    }
}

void PaintOpaqueCell(const Target& t, int sx, int sy, int width, int height) {
    if (t.dc->state.bkMode == OPAQUE) FillSolid(t, {sx, sy, sx + width, sy + height}, PixelOf(t.dc->state.bk));
}

int TextLength(const char* text, int16_t length) { return length < 0 ? int(std::strlen(text)) : length; }

// Whether a line drawn in the cell rows [top, top + height) cannot touch
// the clip: then it is neither laid out nor drawn. No glyph, underline or
// strike-out reaches farther than a cell's height (or an em, if more)
// beyond its cell, a face's or a fallback's alike.
bool OutsideClipRows(const Target& t, const FontInstance& f, int top, int height) {
    if (t.clip.Empty()) return true;
    const IRect bounds = t.clip.Bounds();
    const int reach = std::max(height, f.em);
    return top + height + reach <= bounds.top || top - reach >= bounds.bottom;
}

struct Line {
    int start, length;
};

// CR LF, LF and a lone CR each end a line.
std::vector<Line> SplitLines(const char* s, int n, bool single) {
    std::vector<Line> lines;
    if (single) return {{0, n}};
    int start = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] != '\r' && s[i] != '\n') continue;
        lines.push_back({start, i - start});
        if (s[i] == '\r' && i + 1 < n && s[i + 1] == '\n') ++i;
        start = i + 1;
    }
    lines.push_back({start, n - start});
    return lines;
}

}  // namespace

BOOL TextOut(HDC hdc, int16_t x, int16_t y, const char* text, int16_t length) {
    if (!text) return FALSE16;
    int n = TextLength(text, length);
    if (DeviceContext* meta = RecordingDC(hdc)) {
        MetaRecord rec{MetaOp::TextOut, x, y};
        rec.text.assign(text, size_t(n));
        Record(*meta, rec);
        return TRUE16;
    }
    auto t = ResolveTarget(hdc);
    if (!t) return FALSE16;
    const FontInstance& f = FontOfDC(*t->dc);
    IPoint d = ToDevice(t->dc->state, x, y);
    int sx = d.x + t->offX, sy = d.y + t->offY;
    if (OutsideClipRows(*t, f, sy, f.ascent + f.descent)) {
        FinishDrawing(*t);
        return TRUE16;
    }
    Run run = LayoutRun(f, text, n, false, 0);
    PaintOpaqueCell(*t, sx, sy, run.width, f.ascent + f.descent);
    PaintRun(*t, f, LogFontOfDC(*t->dc), run, sx, sy);
    FinishDrawing(*t);
    return TRUE16;
}

DWORD GetTextExtent(HDC hdc, const char* text, int16_t length) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc || !text) return 0;
    const FontInstance& f = FontOfDC(*dc);
    Run run = LayoutRun(f, text, TextLength(text, length), false, 0);
    return MAKELONG(WORD(run.width), WORD(f.ascent + f.descent));
}

// With DT_TABSTOP the high byte is the tab width, so the flags that live in
// that byte are off, as in the original.
static int16_t DrawTextWithTabs(HDC hdc, const char* text, int16_t length, RECT* rect, UINT format,
                                int tabChars);

int16_t DrawText(HDC hdc, const char* text, int16_t length, RECT* rect, UINT format) {
    int tabChars = 8;
    if (format & DT_TABSTOP) {
        tabChars = (format >> 8) ? (format >> 8) : 8;
        format &= 0x00FF;
    }
    return DrawTextWithTabs(hdc, text, length, rect, format, tabChars);
}

int16_t DrawTextEx(HDC hdc, const char* text, int16_t length, RECT* rect, UINT format,
                   const DRAWTEXTPARAMS* params) {
    int tabChars = (params && params->iTabLength > 0) ? params->iTabLength : 8;
    return DrawTextWithTabs(hdc, text, length, rect, UINT(format & ~DT_TABSTOP), tabChars);
}

static int16_t DrawTextWithTabs(HDC hdc, const char* text, int16_t length, RECT* rect, UINT format,
                                int tabChars) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc || !text || !rect) return 0;
    const FontInstance& f = FontOfDC(*dc);
    int n = TextLength(text, length);
    if (n == 0) {
        if (format & DT_CALCRECT) {
            rect->right = rect->left;
            rect->bottom = rect->top;
        }
        return 0;
    }
    int lineHeight = f.ascent + f.descent + ((format & DT_EXTERNALLEADING) ? f.externalLeading : 0);
    int tabWidth = (format & DT_EXPANDTABS) ? tabChars * f.aveWidth : 0;
    bool prefixes = !(format & DT_NOPREFIX), single = format & DT_SINGLELINE;
    const std::vector<Line> lines = SplitLines(text, n, single);
    int total = lineHeight * int(lines.size());
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& line : lines)
            widest = std::max(widest, LayoutRun(f, text + line.start, line.length, prefixes, tabWidth).width);
        rect->right = int16_t(rect->left + widest);
        rect->bottom = int16_t(rect->top + total);
        return int16_t(total);
    }
    auto t = ResolveTarget(hdc);
    if (!t) return int16_t(total);
    IRect box = ToDeviceRect(dc->state, *rect);
    box = {box.left + t->offX, box.top + t->offY, box.right + t->offX, box.bottom + t->offY};
    if (!(format & DT_NOCLIP)) t->clip.IntersectWith(box);
    int y = box.top;
    if (single && (format & DT_VCENTER)) y = box.top + (box.bottom - box.top - lineHeight) / 2;
    if (single && (format & DT_BOTTOM)) y = box.bottom - lineHeight;
    const LOGFONT& lf = LogFontOfDC(*dc);
    for (const Line& line : lines) {
        if (!OutsideClipRows(*t, f, y, lineHeight)) {
            const Run run = LayoutRun(f, text + line.start, line.length, prefixes, tabWidth);
            int x = box.left;
            if (format & DT_CENTER) x = box.left + (box.right - box.left - run.width) / 2;
            else if (format & DT_RIGHT) x = box.right - run.width;
            PaintOpaqueCell(*t, x, y, run.width, lineHeight);
            PaintRun(*t, f, lf, run, x, y);
        }
        y += lineHeight;
    }
    FinishDrawing(*t);
    return int16_t(total);
}
