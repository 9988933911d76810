// Device contexts: creation, state, SaveDC/RestoreDC, mapping modes and the
// drawing target a call paints on.
#include <cmath>
#include <utility>

#include "gdi_surface.h"
#include "gdi_objects.h"
#include "gdi_dc.h"
#include "gdi_metafile.h"

namespace kv16::gdi {

// A zero denominator leaves the value unscaled. The product is formed in double, so it cannot
// overflow an int, and halves round away from zero: 5 * 1 / 2 gives 3 and -5 * 1 / 2 gives -3.
static int ScaleRounded(int v, int num, int den) {
    if (den == 0) return v;
    return int(std::lround(double(v) * num / den));
}

// Moves the point to the window origin, scales it by viewport over window extent, then adds the
// viewport origin. With window origin 10, extents 100 to 200 and viewport origin 100, x = 15
// becomes 5 * 200 / 100 + 100 = 110. MM_TEXT ignores the extents.
IPoint ToDevice(const DcState& s, int x, int y) {
    if (s.mapMode == MM_TEXT) return {x - s.winOrgX + s.vpOrgX, y - s.winOrgY + s.vpOrgY};
    return {ScaleRounded(x - s.winOrgX, s.vpExtX, s.winExtX) + s.vpOrgX,
            ScaleRounded(y - s.winOrgY, s.vpExtY, s.winExtY) + s.vpOrgY};
}

// Reverses the steps of ToDevice, but rounding can lose the exact point: with window extent 100
// and viewport extent 50, logical 3 maps to device 2, which maps back to 4.
IPoint ToLogical(const DcState& s, int x, int y) {
    if (s.mapMode == MM_TEXT) return {x - s.vpOrgX + s.winOrgX, y - s.vpOrgY + s.winOrgY};
    return {ScaleRounded(x - s.vpOrgX, s.winExtX, s.vpExtX) + s.winOrgX,
            ScaleRounded(y - s.vpOrgY, s.winExtY, s.vpExtY) + s.winOrgY};
}

// Extents of opposite sign mirror an axis, so the mapped corners may arrive swapped. Ordering them
// keeps the rectangle from counting as empty.
static IRect Normalised(IPoint a, IPoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

IRect ToDeviceRect(const DcState& s, int l, int t, int r, int b) {
    return Normalised(ToDevice(s, l, t), ToDevice(s, r, b));
}

IRect ToDeviceRect(const DcState& s, const RECT& r) { return ToDeviceRect(s, r.left, r.top, r.right, r.bottom); }

IRect ToLogicalRect(const DcState& s, const IRect& d) {
    return Normalised(ToLogical(s, d.left, d.top), ToLogical(s, d.right, d.bottom));
}

// The area a DC may paint, in coordinates of its surface. A display DC gets its window's base
// region cut to the screen, and a memory DC its whole bitmap. With neither, the region stays empty
// and nothing can be drawn.
Region EffectiveClip(const DeviceContext& dc) {
    Region clip;
    if (dc.kind == DcKind::Display) {
        clip = dc.base;
        clip.IntersectWith(ScreenSurface().Bounds());
    } else if (dc.kind == DcKind::Memory) {
        const GdiObject* bm = FindObject(dc.state.bitmap, ObjKind::Bitmap);
        if (bm) clip = Region(bm->bitmap->Bounds());
    }
    if (dc.state.hasClip) {
        // The user's clip is stored relative to the DC's origin, so a copy is shifted to surface
        // coordinates and the stored one stays as it is.
        Region user = dc.state.clip;
        user.Offset(dc.originX, dc.originY);
        clip.IntersectWith(user);
    }
    return clip;
}

// Gives no target for an unknown handle, a metafile DC or a memory DC whose bitmap is not found.
// The target points at the DC and its surface rather than copying them, while the clip is worked
// out afresh on each call.
std::optional<Target> ResolveTarget(HDC hdc) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc || dc->kind == DcKind::Meta) return std::nullopt;
    Target t;
    t.dc = dc;
    if (dc->kind == DcKind::Display) {
        t.surface = &ScreenSurface();
    } else {
        GdiObject* bm = FindObject(dc->state.bitmap, ObjKind::Bitmap);
        if (!bm) return std::nullopt;
        t.surface = bm->bitmap.get();
    }
    t.offX = dc->originX;
    t.offY = dc->originY;
    t.clip = EffectiveClip(*dc);
    return t;
}

// Only drawing on the screen is announced; a memory bitmap has nothing to refresh.
void FinishDrawing(const Target& t) {
    if (t.dc->kind == DcKind::Display) NotifyScreenChanged();
}

DeviceContext* RecordingDC(HDC hdc) {
    DeviceContext* dc = FindDC(hdc);
    return dc && dc->kind == DcKind::Meta ? dc : nullptr;
}

}  // namespace kv16::gdi

using namespace kv16::gdi;

namespace kv16 {

HDC CreateDisplayDC(HWND hwnd, const WindowGeometry& g, const Region* paintClip) {
    DeviceContext dc;
    dc.kind = DcKind::Display;
    dc.hwnd = hwnd;
    dc.originX = g.originX;
    dc.originY = g.originY;
    // Without valid geometry the base region stays empty, so the DC exists but everything drawn
    // through it is clipped away.
    if (g.valid) dc.base = g.visible;
    if (paintClip) dc.base.IntersectWith(*paintClip);
    ScreenSurface();  // the screen exists once anything can draw on it
    return AddDC(std::move(dc));
}

void DeleteDisplayDC(HDC hdc) {
    // A handle of another kind of DC is left alone.
    if (DeviceContext* dc = FindDC(hdc); dc && dc->kind == DcKind::Display) RemoveDC(hdc);
}

HWND WindowOfDC(HDC hdc) {
    DeviceContext* dc = FindDC(hdc);
    return dc && dc->kind == DcKind::Display ? dc->hwnd : 0;
}

}  // namespace kv16

HDC CreateCompatibleDC(HDC /*hdc: every device is the screen*/) {
    DeviceContext dc;
    dc.kind = DcKind::Memory;
    return AddDC(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
    if (!FindDC(hdc)) return FALSE16;
    RemoveDC(hdc);
    return TRUE16;
}

// The result is the new depth of the stack, counted from 1, and can be passed to RestoreDC as an
// absolute level. 0 is left to mean a bad handle.
int16_t SaveDC(HDC hdc) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return 0;
    dc->saved.push_back(dc->state);
    return int16_t(dc->saved.size());
}

// Objects of the restored state are re-selected; a bitmap that went
// elsewhere meanwhile falls back to the default one.
BOOL RestoreDC(HDC hdc, int16_t saved) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc || dc->saved.empty()) return FALSE16;
    // A negative number counts back from the top. With three saved states, -1 gives level 3 and -3
    // gives level 1; the unsigned sum wraps round to these values. Going back further than the
    // stack reaches, or passing 0, is refused below.
    size_t level = saved < 0 ? dc->saved.size() + 1 + size_t(saved) : size_t(saved);
    if (saved < 0 && size_t(-saved) > dc->saved.size()) return FALSE16;
    if (level < 1 || level > dc->saved.size()) return FALSE16;
    DcState restored = dc->saved[level - 1];
    // Drops the restored level together with all those above it, so restoring level 1 empties the
    // stack. The state was copied out first because this destroys the saved one.
    dc->saved.resize(level - 1);
    HBITMAP bitmap = restored.bitmap;
    // The current bitmap stays in the state for now, so the switch goes through SelectObject,
    // which can refuse it. Copying the saved handle straight in would make the comparison below
    // find no difference.
    restored.bitmap = dc->state.bitmap;
    dc->state = restored;
    if (dc->kind == DcKind::Memory && bitmap != dc->state.bitmap) {
        if (!SelectObject(hdc, bitmap)) SelectObject(hdc, DefaultBitmap());
    }
    return TRUE16;
}

int16_t GetDeviceCaps(HDC /*hdc*/, int index) {
    const Surface& screen = ScreenSurface();
    switch (index) {
        case HORZRES: return int16_t(screen.width);
        case VERTRES: return int16_t(screen.height);
        case BITSPIXEL: return 32;
        case PLANES: return 1;
        case LOGPIXELSX:
        case LOGPIXELSY: return 96;
        case CAPS1: return 0;  // no transparent blits
        default: return 0;
    }
}

// Setters that a metafile records; the others only change state.
template <class Get, class Set>
static DWORD Exchange(HDC hdc, MetaOp op, DWORD value, Get get, Set set) {
    // Shared path of the recorded setters: the old value is read before the new one is stored. A
    // metafile DC gets both the state change and a record, so its getters report the new value. A
    // bad handle returns 0.
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return 0;
    DWORD old = get(dc->state);
    set(dc->state, value);
    if (dc->kind == DcKind::Meta) {
        MetaRecord rec{op};
        rec.value = value;
        Record(*dc, rec);
    }
    return old;
}

// A field of the DC's state, or the fallback for a bad handle.
template <typename T>
static T StateOf(HDC hdc, T DcState::*field, T fallback) {
    const DeviceContext* dc = FindDC(hdc);
    return dc ? dc->state.*field : fallback;
}
// Sets a field of state that no metafile records; returns the old value (0 for a bad handle).
static int SwapState(HDC hdc, int DcState::*field, int value) {
    // Takes a pointer to the member, so one function serves any int field of the state.
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return 0;
    return std::exchange(dc->state.*field, value);
}

int SetROP2(HDC hdc, int mode) {
    return int(Exchange(
        hdc, MetaOp::SetROP2, DWORD(mode), [](DcState& s) { return DWORD(s.rop2); },
        [](DcState& s, DWORD v) { s.rop2 = int(v); }));
}
int GetROP2(HDC hdc) { return StateOf(hdc, &DcState::rop2, int(0)); }
int SetBkMode(HDC hdc, int mode) {
    return int(Exchange(
        hdc, MetaOp::SetBkMode, DWORD(mode), [](DcState& s) { return DWORD(s.bkMode); },
        [](DcState& s, DWORD v) { s.bkMode = int(v); }));
}
int GetBkMode(HDC hdc) { return StateOf(hdc, &DcState::bkMode, int(0)); }
COLORREF SetBkColor(HDC hdc, COLORREF c) {
    return Exchange(
        hdc, MetaOp::SetBkColor, c, [](DcState& s) { return s.bk; }, [](DcState& s, DWORD v) { s.bk = v; });
}
// Black is 0, so a bad handle is reported as CLR_INVALID instead.
COLORREF GetBkColor(HDC hdc) { return StateOf(hdc, &DcState::bk, COLORREF(CLR_INVALID)); }
COLORREF SetTextColor(HDC hdc, COLORREF c) {
    return Exchange(
        hdc, MetaOp::SetTextColor, c, [](DcState& s) { return s.text; }, [](DcState& s, DWORD v) { s.text = v; });
}
COLORREF GetTextColor(HDC hdc) { return StateOf(hdc, &DcState::text, COLORREF(CLR_INVALID)); }
int SetStretchBltMode(HDC hdc, int mode) { return SwapState(hdc, &DcState::stretchMode, mode); }
// The extents and origins are kept as they are; the new mode only decides whether ToDevice and
// ToLogical use the extents.
int SetMapMode(HDC hdc, int mode) { return SwapState(hdc, &DcState::mapMode, mode); }

// x goes in the low word and y in the high word, each as 16-bit two's complement: (-1, 2) packs to
// 0x0002FFFF.
static DWORD PackPair(int x, int y) { return MAKELONG(WORD(int16_t(x)), WORD(int16_t(y))); }

// Extents change nothing in MM_TEXT, as in the original.
DWORD SetWindowExt(HDC hdc, int16_t x, int16_t y) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return 0;
    DWORD old = PackPair(dc->state.winExtX, dc->state.winExtY);
    // A metafile DC records the call whatever the mode or values and leaves its own state
    // unchanged, so a later call returns the same old extents.
    if (dc->kind == DcKind::Meta) {
        MetaRecord rec{MetaOp::SetWindowExt, x, y};
        Record(*dc, rec);
        return old;
    }
    // Both extents must be nonzero or neither is taken, since each serves as a divisor in one
    // direction of the mapping.
    if (dc->state.mapMode != MM_TEXT && x != 0 && y != 0) {
        dc->state.winExtX = x;
        dc->state.winExtY = y;
    }
    return old;
}
// Unlike the window extents, these are not recorded: a metafile DC takes the same path as the
// others.
DWORD SetViewportExt(HDC hdc, int16_t x, int16_t y) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return 0;
    DWORD old = PackPair(dc->state.vpExtX, dc->state.vpExtY);
    if (dc->state.mapMode != MM_TEXT && x != 0 && y != 0) {
        dc->state.vpExtX = x;
        dc->state.vpExtY = y;
    }
    return old;
}
DWORD SetWindowOrg(HDC hdc, int16_t x, int16_t y) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return 0;
    DWORD old = PackPair(dc->state.winOrgX, dc->state.winOrgY);
    // As with the window extents, a metafile DC gets a record while its own origin stays put.
    if (dc->kind == DcKind::Meta) {
        MetaRecord rec{MetaOp::SetWindowOrg, x, y};
        Record(*dc, rec);
        return old;
    }
    // Origins apply in MM_TEXT too, and zero is a valid value, so neither is checked.
    dc->state.winOrgX = x;
    dc->state.winOrgY = y;
    return old;
}
// Changes the state of every kind of DC and writes no metafile record.
DWORD SetViewportOrg(HDC hdc, int16_t x, int16_t y) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return 0;
    DWORD old = PackPair(dc->state.vpOrgX, dc->state.vpOrgY);
    dc->state.vpOrgX = x;
    dc->state.vpOrgY = y;
    return old;
}
