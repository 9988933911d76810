// Rectangles, frames, lines and single pixels.
#include "gdi_surface.h"
#include "gdi_objects.h"
#include "gdi_dc.h"
#include "gdi_painting.h"
#include "gdi_metafile.h"

using namespace kv16;
using namespace kv16::gdi;

namespace {

IRect ToSurface(const Target& t, const IRect& device) {
    return {device.left + t.offX, device.top + t.offY, device.right + t.offX, device.bottom + t.offY};
}

// Inverted rectangles fill nothing, unlike the normalised boxes of Rectangle.
IRect FillBox(const Target& t, const RECT& r) {
    // The corners are compared after mapping, so a mapping that flips an axis decides what counts
    // as inverted. With an unchanged mapping, left 10 and right 5 give an empty box.
    IPoint a = ToDevice(t.dc->state, r.left, r.top), b = ToDevice(t.dc->state, r.right, r.bottom);
    if (b.x <= a.x || b.y <= a.y) return {};
    return ToSurface(t, {a.x, a.y, b.x, b.y});
}

// Null means the handle names no brush. FillRect and FrameRect then fail, PatBlt substitutes a
// null brush, and Rectangle leaves the inside alone.
const BrushData* BrushOf(HBRUSH h) {
    GdiObject* o = FindObject(h, ObjKind::Brush);
    return o ? &o->brush : nullptr;
}

// A PS_NULL pen is reported as no pen, so callers have a single case to test.
const PenData* SelectedPen(const DeviceContext& dc) {
    GdiObject* o = FindObject(dc.state.pen, ObjKind::Pen);
    return o && o->pen.style != PS_NULL ? &o->pen : nullptr;
}

// True means the call has been recorded and the caller must not draw. The rectangle stays in
// logical coordinates, and the brush data is stored instead of its handle.
bool RecordRect(HDC hdc, MetaOp op, const RECT& r, const BrushData* brush) {
    DeviceContext* meta = RecordingDC(hdc);
    if (!meta) return false;
    MetaRecord rec{op, r.left, r.top, r.right, r.bottom};
    if (brush) rec.brush = *brush;
    Record(*meta, rec);
    return true;
}

// The side strips leave out the top and bottom rows, so in a box at least two pixels each way no
// corner is painted twice, which would cancel out under R2_XORPEN. For {0, 0, 4, 3} the sides
// cover row 1 only.
void FrameDevice(const Target& t, const IRect& r, const BrushData& b, int rop2) {
    if (r.Empty()) return;
    FillWithBrush(t, {r.left, r.top, r.right, r.top + 1}, b, rop2);
    FillWithBrush(t, {r.left, r.bottom - 1, r.right, r.bottom}, b, rop2);
    FillWithBrush(t, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, b, rop2);
    FillWithBrush(t, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, b, rop2);
}

}  // namespace

int16_t FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    const BrushData* b = BrushOf(brush);
    if (!rect || !b) return 0;
    // Recording comes after the argument checks, so a null rectangle or bad brush never enters a
    // metafile.
    if (RecordRect(hdc, MetaOp::FillRect, *rect, b)) return 1;
    auto t = ResolveTarget(hdc);
    if (!t) return 0;
    FillWithBrush(*t, FillBox(*t, *rect), *b, R2_COPYPEN);
    FinishDrawing(*t);
    return 1;
}

int16_t FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    const BrushData* b = BrushOf(brush);
    if (!rect || !b) return 0;
    if (RecordRect(hdc, MetaOp::FrameRect, *rect, b)) return 1;
    auto t = ResolveTarget(hdc);
    if (!t) return 0;
    // The frame is copied in whatever the DC's drawing mode is; Rectangle uses that mode instead.
    FrameDevice(*t, FillBox(*t, *rect), *b, R2_COPYPEN);
    FinishDrawing(*t);
    return 1;
}

DWORD MoveTo(HDC hdc, int16_t x, int16_t y) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return 0;
    // x goes in the low word and y in the high one, both as 16-bit two's complement: (-1, 2) gives
    // 0x0002FFFF.
    DWORD old = MAKELONG(WORD(int16_t(dc->state.curX)), WORD(int16_t(dc->state.curY)));
    dc->state.curX = x;
    dc->state.curY = y;
    if (dc->kind == DcKind::Meta) Record(*dc, MetaRecord(MetaOp::MoveTo, x, y));
    return old;
}

BOOL LineTo(HDC hdc, int16_t x, int16_t y) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return FALSE16;
    // The start must be saved before the position is overwritten. The position moves even when the
    // line is then not drawn, for want of a target or a pen.
    IPoint from{dc->state.curX, dc->state.curY};
    dc->state.curX = x;
    dc->state.curY = y;
    if (dc->kind == DcKind::Meta) {
        Record(*dc, MetaRecord(MetaOp::LineTo, x, y));
        return TRUE16;
    }
    auto t = ResolveTarget(hdc);
    if (!t) return FALSE16;
    if (const PenData* pen = SelectedPen(*dc)) {
        // The end pixel is left out, so a following LineTo, which starts there, does not plot it
        // twice.
        DrawLineDevice(*t, ToDevice(dc->state, from.x, from.y), ToDevice(dc->state, x, y), PixelOf(pen->color),
                       dc->state.rop2);
        FinishDrawing(*t);
    }
    return TRUE16;
}

COLORREF SetPixel(HDC hdc, int16_t x, int16_t y, COLORREF color) {
    if (DeviceContext* meta = RecordingDC(hdc)) {
        MetaRecord rec{MetaOp::SetPixel, x, y};
        rec.value = color;
        Record(*meta, rec);
        return color;
    }
    auto t = ResolveTarget(hdc);
    if (!t) return CLR_INVALID;
    IPoint d = ToDevice(t->dc->state, x, y);
    int sx = d.x + t->offX, sy = d.y + t->offY;
    if (!t->clip.Contains(sx, sy)) return CLR_INVALID;
    // The surface may not hold the exact colour, so the fitted pixel is both stored and returned.
    uint32_t px = FitPixel(*t->surface, PixelOf(color));
    // This write bypasses the shared painters, so it has to report the damage itself; otherwise
    // the front end would not learn of the change.
    if (t->dc->kind == DcKind::Display) MarkScreenDrawn({sx, sy, sx + 1, sy + 1});
    t->surface->Row(sy)[sx] = px;
    FinishDrawing(*t);
    return ColorOf(px);
}

COLORREF GetPixel(HDC hdc, int16_t x, int16_t y) {
    auto t = ResolveTarget(hdc);
    if (!t) return CLR_INVALID;
    IPoint d = ToDevice(t->dc->state, x, y);
    int sx = d.x + t->offX, sy = d.y + t->offY;
    if (!t->clip.Contains(sx, sy)) return CLR_INVALID;
    return ColorOf(t->surface->Row(sy)[sx]);
}

BOOL PatBlt(HDC hdc, int16_t x, int16_t y, int16_t w, int16_t h, DWORD rop) {
    if (DeviceContext* meta = RecordingDC(hdc)) {
        MetaRecord rec{MetaOp::PatBlt, x, y, w, h};
        rec.value = rop;
        Record(*meta, rec);
        return TRUE16;
    }
    auto t = ResolveTarget(hdc);
    if (!t) return FALSE16;
    // Without a brush the pattern counts as 0, so operations that ignore the pattern, such as
    // inverting the destination, still work.
    const BrushData* b = BrushOf(t->dc->state.brush);
    BrushData none;
    none.null = true;
    if (!b) b = &none;
    // The third byte of the code is the truth table for ApplyRop3: PATCOPY, 0x00F00021, gives
    // 0xF0, which returns the pattern. There is no source here, so 0 is passed for it.
    BYTE table = BYTE(rop >> 16);
    IRect r = ToSurface(*t, ToDeviceRect(t->dc->state, x, y, x + w, y + h));
    Surface& s = *t->surface;
    ForEachClipped(*t, r, [&](const IRect& piece) {
        for (int yy = piece.top; yy < piece.bottom; ++yy) {
            uint32_t* row = s.Row(yy);
            for (int xx = piece.left; xx < piece.right; ++xx) {
                uint32_t pat = b->null ? 0 : BrushPixelAt(*t, *b, xx, yy);
                row[xx] = FitPixel(s, ApplyRop3(table, pat, 0, row[xx]));
            }
        }
    });
    FinishDrawing(*t);
    return TRUE16;
}

// The pen draws the outline; the brush fills the inside. Without a pen the
// filled area ends one pixel short on the right and bottom, as in the original.
BOOL Rectangle(HDC hdc, int16_t l, int16_t t, int16_t r, int16_t b) {
    if (DeviceContext* meta = RecordingDC(hdc)) {
        Record(*meta, MetaRecord(MetaOp::Rectangle, l, t, r, b));
        return TRUE16;
    }
    auto target = ResolveTarget(hdc);
    if (!target) return FALSE16;
    const DcState& s = target->dc->state;
    IRect box = ToSurface(*target, ToDeviceRect(s, l, t, r, b));
    const PenData* pen = SelectedPen(*target->dc);
    const BrushData* brush = BrushOf(s.brush);
    // The box shrinks after mapping, so the loss is one device pixel. A box from 0 to 10 fills
    // pixels 0 to 8 without a pen; with one, the outline takes 0 and 9 and the brush 1 to 8.
    if (!pen) {
        box.right -= 1;
        box.bottom -= 1;
    }
    if (box.Empty()) return TRUE16;
    if (brush) {
        // Keeping the brush off the outline matters when the drawing mode combines with the
        // destination, because the pen would otherwise mix with the fresh fill.
        IRect inside = pen ? IRect{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1} : box;
        if (!inside.Empty()) FillWithBrush(*target, inside, *brush, s.rop2);
    }
    if (pen) {
        // Only the pen's colour is carried over; the outline is one device pixel thick.
        BrushData outline;
        outline.color = pen->color;
        FrameDevice(*target, box, outline, s.rop2);
    }
    FinishDrawing(*target);
    return TRUE16;
}
