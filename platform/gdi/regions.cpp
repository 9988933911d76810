// Region objects and the clip region of a DC.
#include <algorithm>

#include "gdi_objects.h"
#include "gdi_dc.h"

using namespace kv16;
using namespace kv16::gdi;

namespace {

int RegionType(const Region& r) {
    if (r.Empty()) return NULLREGION;
    return r.IsRectangle() ? SIMPLEREGION : COMPLEXREGION;
}

Region* RegionOf(HRGN h) {
    GdiObject* o = FindObject(h, ObjKind::Region);
    return o ? &o->region : nullptr;
}

}  // namespace

HRGN CreateRectRgn(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    GdiObject o;
    o.kind = ObjKind::Region;
    // Swapped corners are sorted, so (10, 10, 0, 0) makes the same region as (0, 0, 10, 10).
    o.region = Region(IRect{std::min(left, right), std::min(top, bottom), std::max(left, right),
                            std::max(top, bottom)});
    return AddObject(std::move(o));
}

HRGN CreateRectRgnIndirect(const RECT* r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : 0; }

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
    Region* out = RegionOf(dest);
    Region* ra = RegionOf(a);
    // RGN_COPY ignores b, so a stands in for it to pass the null check below.
    Region* rb = mode == RGN_COPY ? ra : RegionOf(b);
    if (!out || !ra || !rb) return RGN_ERROR;
    // Working on a copy lets dest be the same region as a or b, and leaves dest unchanged if the
    // mode is unknown.
    Region result = *ra;
    switch (mode) {
        case RGN_AND: result.IntersectWith(*rb); break;
        case RGN_OR: result.Add(*rb); break;
        case RGN_DIFF: result.Subtract(*rb); break;
        case RGN_XOR: {
            // The result is a without b plus b without a; both differences are taken from the
            // untouched inputs. Spans 0 to 10 and 5 to 15 leave 0 to 5 and 10 to 15.
            Region other = *rb;
            other.Subtract(*ra);
            result.Subtract(*rb);
            result.Add(other);
            break;
        }
        case RGN_COPY: break;
        default: return RGN_ERROR;
    }
    *out = std::move(result);
    return RegionType(*out);
}

// The DC keeps a copy in device coordinates; the region is given in logical ones.
int SelectClipRgn(HDC hdc, HRGN rgn) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return RGN_ERROR;
    if (!rgn) {
        dc->state.hasClip = false;
        dc->state.clip.Clear();
    } else {
        // A bad handle returns before the state is touched, so the previous clip stays in force.
        Region* r = RegionOf(rgn);
        if (!r) return RGN_ERROR;
        Region device;
        // The mapping is applied once, at selection; changing it later does not move the stored
        // clip.
        for (const IRect& piece : r->Rects()) device.Add(ToDeviceRect(dc->state, piece.left, piece.top, piece.right, piece.bottom));
        dc->state.hasClip = true;
        dc->state.clip = std::move(device);
    }
    // The type describes the effective clip, not just the region passed in.
    return RegionType(EffectiveClip(*dc));
}

int GetClipBox(HDC hdc, RECT* rect) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc || !rect) return RGN_ERROR;
    Region clip = EffectiveClip(*dc);
    IRect bounds = clip.Bounds();
    if (clip.Empty()) {
        *rect = {0, 0, 0, 0};
        return NULLREGION;
    }
    // Bounds lose the DC origin first and are then mapped back to logical units: a left edge of
    // 110 with origin 100 is device 10.
    bounds = {bounds.left - dc->originX, bounds.top - dc->originY, bounds.right - dc->originX,
              bounds.bottom - dc->originY};
    *rect = ToRECT(ToLogicalRect(dc->state, bounds));
    return RegionType(clip);
}

BOOL PtInRegion(HRGN rgn, int16_t x, int16_t y) {
    Region* r = RegionOf(rgn);
    // The point is tested in the region's own coordinates, with no DC mapping; a bad handle
    // contains nothing.
    return r && r->Contains(x, y) ? TRUE16 : FALSE16;
}
