// The handle table of GDI objects and DCs, stock objects, object creation,
// selection and deletion.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "gdi_surface.h"
#include "gdi_objects.h"
#include "gdi_dc.h"
#include "gdi_metafile.h"
#include "gdi_text.h"
#include "kv16/testing.h"

namespace kv16::gdi {
namespace {

// Owns the GDI objects and DCs in two maps that draw their handles from one counter. Nearly every
// entry point first makes sure the stock objects exist, then looks handles up, so callers hold
// numbers and not pointers. Selecting stores a handle in the DC's state, and for a bitmap also
// marks the object with the DC that holds it. Deletion checks both places, which is why code that
// drops a DC or swaps its bitmap has to clear that mark.
struct Tables {
    std::unordered_map<HANDLE, GdiObject> objects;
    std::unordered_map<HANDLE, DeviceContext> dcs;
    HANDLE next = 0x0100;
    std::array<HGDIOBJ, DEFAULT_PALETTE + 1> stock{};
    HBITMAP defaultBitmap = 0;
    bool initialized = false;
};

Tables& T() {
    static Tables t;
    return t;
}

// Handles are even, non-zero and unique across objects and DCs.
HANDLE NewHandle() {
    Tables& t = T();
    for (;;) {
        // The counter moves before it is tested, so the first handle after a reset is 0x0102. Past
        // 0xFFFE the 16-bit value wraps to 0 and the next line lifts it back to 0x0100; handles
        // still in use are then skipped.
        t.next = HANDLE(t.next + 2);
        if (t.next < 0x0100) t.next = 0x0100;
        if (!t.objects.count(t.next) && !t.dcs.count(t.next)) return t.next;
    }
}

// The stock flag makes DeleteObject report success without erasing, and keeps the object out of
// GdiLiveObjects.
HGDIOBJ AddStock(GdiObject obj) {
    obj.stock = true;
    HANDLE h = NewHandle();
    T().objects.emplace(h, std::move(obj));
    return h;
}

GdiObject MakePen(int style, COLORREF color) {
    GdiObject o;
    o.kind = ObjKind::Pen;
    o.pen = {style, color};
    return o;
}

GdiObject MakeSolidBrush(COLORREF color) {
    GdiObject o;
    o.kind = ObjKind::Brush;
    o.brush.color = color;
    return o;
}

LOGFONT SystemLogFont() {
    LOGFONT lf{};
    lf.lfHeight = 16;
    lf.lfWeight = FW_BOLD;
    lf.lfPitchAndFamily = 1;  // fixed pitch
    std::strcpy(lf.lfFaceName, "System");
    return lf;
}

void CreateStockObjects() {
    Tables& t = T();
    const COLORREF brushColors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                    RGB(0, 0, 0)};
    // The stock index doubles as the index into brushColors, so the colours must stay in the order
    // of the constants from WHITE_BRUSH to BLACK_BRUSH.
    for (int i = WHITE_BRUSH; i <= BLACK_BRUSH; ++i) t.stock[size_t(i)] = AddStock(MakeSolidBrush(brushColors[i]));
    GdiObject nullBrush = MakeSolidBrush(0);
    nullBrush.brush.null = true;
    t.stock[NULL_BRUSH] = AddStock(nullBrush);
    t.stock[WHITE_PEN] = AddStock(MakePen(PS_SOLID, RGB(255, 255, 255)));
    t.stock[BLACK_PEN] = AddStock(MakePen(PS_SOLID, 0));
    t.stock[NULL_PEN] = AddStock(MakePen(PS_NULL, 0));
    GdiObject font;
    font.kind = ObjKind::Font;
    font.font = SystemLogFont();
    t.stock[SYSTEM_FONT] = AddStock(font);
    GdiObject palette;
    palette.kind = ObjKind::Palette;
    t.stock[DEFAULT_PALETTE] = AddStock(palette);
    GdiObject bitmap;
    bitmap.kind = ObjKind::Bitmap;
    // One black monochrome pixel. Being stock, it can sit in many memory DCs at once, since
    // SelectBitmap marks no owner on stock bitmaps.
    bitmap.bitmap = std::make_shared<Surface>(1, 1, true, 0);
    t.defaultBitmap = AddStock(bitmap);
}

bool SelectedIn(const DcState& s, HGDIOBJ h) {
    return s.pen == h || s.brush == h || s.font == h || s.palette == h || s.bitmap == h;
}

}  // namespace

void EnsureGdiInitialized() {
    Tables& t = T();
    if (t.initialized) return;
    t.initialized = true;
    CreateStockObjects();
}

// The pointer leads into the map. Adding other objects leaves it valid, but deleting this one or
// calling ResetGdi does not. Handle 0 is never issued, so it gives null.
GdiObject* FindObject(HGDIOBJ h) {
    EnsureGdiInitialized();
    auto it = T().objects.find(h);
    return it == T().objects.end() ? nullptr : &it->second;
}

GdiObject* FindObject(HGDIOBJ h, ObjKind kind) {
    GdiObject* o = FindObject(h);
    return o && o->kind == kind ? o : nullptr;
}

HGDIOBJ AddObject(GdiObject obj) {
    EnsureGdiInitialized();
#if defined(__SANITIZE_ADDRESS__)
    obj.witness = new char;
#endif
    HANDLE h = NewHandle();
    T().objects.emplace(h, std::move(obj));
    return h;
}

HBITMAP DefaultBitmap() {
    EnsureGdiInitialized();
    return T().defaultBitmap;
}

DeviceContext* FindDC(HDC h) {
    auto it = T().dcs.find(h);
    return it == T().dcs.end() ? nullptr : &it->second;
}

// The pen, brush, font and palette the caller put in the state are overwritten with stock ones.
// Only a memory DC also gets a bitmap here.
HDC AddDC(DeviceContext dc) {
    EnsureGdiInitialized();
    Tables& t = T();
    dc.state.pen = t.stock[BLACK_PEN];
    dc.state.brush = t.stock[WHITE_BRUSH];
    dc.state.font = t.stock[SYSTEM_FONT];
    dc.state.palette = t.stock[DEFAULT_PALETTE];
    HANDLE h = NewHandle();
    if (dc.kind == DcKind::Memory) {
        dc.state.bitmap = t.defaultBitmap;
    }
    t.dcs.emplace(h, std::move(dc));
    return h;
}

void RemoveDC(HDC h) {
    DeviceContext* dc = FindDC(h);
    if (!dc) return;
    // Releases the bitmap only if this DC is its marked owner. If the mark stayed, DeleteObject
    // would go on refusing the bitmap after the DC is gone.
    if (GdiObject* bm = FindObject(dc->state.bitmap, ObjKind::Bitmap); bm && bm->selectedInto == h)
        bm->selectedInto = 0;
    T().dcs.erase(h);
}

bool IsSelectedAnywhere(HGDIOBJ h) {
    for (const auto& [handle, dc] : T().dcs) {
        if (SelectedIn(dc.state, h)) return true;
        // Saved states count too, because restoring one brings its handles back into use.
        for (const DcState& s : dc.saved)
            if (SelectedIn(s, h)) return true;
    }
    return false;
}

void ClearDCs() { T().dcs.clear(); }

}  // namespace kv16::gdi

using namespace kv16::gdi;

namespace kv16 {
void ResetGdi() {
    Tables& t = T();
    t.dcs.clear();
    // GdiObject has no destructor that frees the witness, so this has to run before the map is
    // cleared.
    for (auto& [handle, object] : t.objects) delete object.witness;
    t.objects.clear();
    t.initialized = false;
    // Restarting the counter makes handles repeatable: the white brush, created first, gets 0x0102
    // again.
    t.next = 0x0100;
    ClearFontCache();
    SetActiveCodePage(kCodePageAnsi);
    EnsureGdiInitialized();
}
}  // namespace kv16

HGDIOBJ GetStockObject(int index) {
    EnsureGdiInitialized();
    // An index within range for which no stock object was made also gives 0, as the array starts
    // zeroed.
    if (index < 0 || index > DEFAULT_PALETTE) return 0;
    return T().stock[size_t(index)];
}

size_t GdiLiveObjects() {
    EnsureGdiInitialized();
    return size_t(std::count_if(T().objects.begin(), T().objects.end(),
                                [](const auto& entry) { return !entry.second.stock; }));
}

BOOL DeleteObject(HGDIOBJ h) {
    GdiObject* o = FindObject(h);
    if (!o) return FALSE16;
    if (o->stock) return TRUE16;
    // The object stays untouched while any DC uses it, so the caller has to select something else
    // first and then delete again.
    if (IsSelectedAnywhere(h) || (o->kind == ObjKind::Bitmap && o->selectedInto)) return FALSE16;
    delete o->witness;
    T().objects.erase(h);
    return TRUE16;
}

HPEN CreatePen(int style, int16_t /*width: always drawn one pixel wide*/, COLORREF color) {
    // Any style other than PS_NULL is stored as PS_SOLID.
    return AddObject(MakePen(style == PS_NULL ? PS_NULL : PS_SOLID, color));
}

HBRUSH CreateSolidBrush(COLORREF color) { return AddObject(MakeSolidBrush(color)); }

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    GdiObject* bm = FindObject(bitmap, ObjKind::Bitmap);
    // Refusing empty bitmaps also keeps the remainders below from dividing by zero.
    if (!bm || bm->bitmap->width <= 0 || bm->bitmap->height <= 0) return 0;
    const Surface& s = *bm->bitmap;
    GdiObject o = MakeSolidBrush(0);
    o.brush.pattern = true;
    o.brush.monoPattern = s.mono;
    // The bitmap is tiled into the brush's own 8x8 copy, so it may be deleted afterwards. A bitmap
    // 3 pixels wide fills the columns 0 1 2 0 1 2 0 1; of one larger than 8x8 only the top left
    // corner is used.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) o.brush.pat[size_t(y * 8 + x)] = s.Row(y % s.height)[x % s.width];
    return AddObject(std::move(o));
}

static HBITMAP NewBitmap(int width, int height, bool mono) {
    GdiObject o;
    o.kind = ObjKind::Bitmap;
    o.bitmap = std::make_shared<Surface>(width, height, mono, 0);
    return AddObject(std::move(o));
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int16_t width, int16_t height) {
    if (width <= 0 || height <= 0) return NewBitmap(1, 1, true);
    bool mono = false;
    // A memory DC passes on the kind of its selected bitmap. A fresh one holds the monochrome
    // default, so the result is monochrome until a colour bitmap is selected; other DCs give
    // 32-bit bitmaps.
    if (DeviceContext* dc = FindDC(hdc); dc && dc->kind == DcKind::Memory) {
        GdiObject* bm = FindObject(dc->state.bitmap, ObjKind::Bitmap);
        mono = bm && bm->bitmap->mono;
    }
    return NewBitmap(width, height, mono);
}

// Monochrome bits are rows padded to 16 bits, most significant bit first, 1 = white;
// 32-bit bits are little-endian 0x00RRGGBB words.
HBITMAP CreateBitmap(int16_t width, int16_t height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (width <= 0 || height <= 0) return 0;
    bool mono = planes == 1 && bitsPerPixel == 1;
    HBITMAP h = NewBitmap(width, height, mono);
    if (!bits) return h;
    Surface& s = *FindObject(h)->bitmap;
    const auto* bytes = static_cast<const BYTE*>(bits);
    if (mono) {
        // A width of 16 takes 2 bytes a row and 17 takes 4. In a row, pixel 10 is in byte 1 under
        // the mask 0x80 >> 2, or 0x20.
        size_t stride = size_t((width + 15) / 16) * 2;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                s.Row(y)[x] = (bytes[size_t(y) * stride + size_t(x / 8)] & (0x80 >> (x % 8))) ? kWhitePixel : 0;
    } else if (bitsPerPixel == 32) {
        for (size_t i = 0; i < s.pixels.size(); ++i) {
            uint32_t v;
            // Copied bytewise because the caller's buffer need not be aligned for 32-bit reads.
            std::memcpy(&v, bytes + i * 4, 4);
            s.pixels[i] = v & kPixelMask;
        }
    }
    return h;
}

static HGDIOBJ SelectBitmap(HDC hdc, DeviceContext& dc, HGDIOBJ h, GdiObject& bm) {
    if (dc.kind != DcKind::Memory) return 0;
    if (bm.selectedInto && bm.selectedInto != hdc && !bm.stock) return 0;
    HGDIOBJ old = dc.state.bitmap;
    // The old mark is cleared before the new one is set. When the same bitmap is selected again,
    // the reverse order would leave it without an owner.
    if (GdiObject* prev = FindObject(old, ObjKind::Bitmap); prev && prev->selectedInto == hdc) prev->selectedInto = 0;
    if (!bm.stock) bm.selectedInto = hdc;
    dc.state.bitmap = h;
    return old;
}

// Pen, brush and font are all copied, and the operation decides which one playback reads. The
// original object can be deleted without harming the recording.
static MetaRecord SelectionRecord(const GdiObject& o) {
    MetaRecord rec{MetaOp::SelectPen};
    if (o.kind == ObjKind::Brush) rec.op = MetaOp::SelectBrush;
    if (o.kind == ObjKind::Font) rec.op = MetaOp::SelectFont;
    rec.pen = o.pen;
    rec.brush = o.brush;
    rec.font = o.font;
    return rec;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    DeviceContext* dc = FindDC(hdc);
    GdiObject* o = FindObject(h);
    if (!dc || !o) return 0;
    HGDIOBJ* slot = nullptr;
    switch (o->kind) {
        case ObjKind::Pen: slot = &dc->state.pen; break;
        case ObjKind::Brush: slot = &dc->state.brush; break;
        case ObjKind::Font: slot = &dc->state.font; break;
        case ObjKind::Bitmap: return SelectBitmap(hdc, *dc, h, *o);
        // The value returned for a region is the result of SelectClipRgn, not a previous handle.
        case ObjKind::Region: return HGDIOBJ(SelectClipRgn(hdc, h));
        default: return 0;
    }
    // A recording DC both records the selection and updates its own state below, so the caller
    // still gets the previous handle back.
    if (dc->kind == DcKind::Meta) Record(*dc, SelectionRecord(*o));
    HGDIOBJ old = *slot;
    *slot = h;
    return old;
}

int16_t GetObject(HGDIOBJ h, int16_t size, void* buffer) {
    GdiObject* o = FindObject(h);
    if (!o) return 0;
    auto give = [&](const void* data, size_t full) -> int16_t {
        // Without a buffer the answer is the size needed. Otherwise the copy is cut to the
        // caller's size, and a negative size copies nothing and returns 0.
        if (!buffer) return int16_t(full);
        size_t n = std::min(full, size_t(std::max<int16_t>(size, 0)));
        std::memcpy(buffer, data, n);
        return int16_t(n);
    };
    switch (o->kind) {
        case ObjKind::Bitmap: {
            const Surface& s = *o->bitmap;
            BITMAP bm{};
            bm.bmWidth = int16_t(s.width);
            bm.bmHeight = int16_t(s.height);
            // Monochrome rows use the same 16-bit padding CreateBitmap reads: a width of 17 gives
            // 4 bytes, against 68 for a 32-bit bitmap.
            bm.bmWidthBytes = int16_t(s.mono ? (s.width + 15) / 16 * 2 : s.width * 4);
            bm.bmPlanes = 1;
            bm.bmBitsPixel = s.mono ? 1 : 32;
            return give(&bm, sizeof bm);
        }
        case ObjKind::Font: return give(&o->font, sizeof o->font);
        case ObjKind::Pen: {
            LOGPEN lp{UINT(o->pen.style), {1, 0}, o->pen.color};
            return give(&lp, sizeof lp);
        }
        case ObjKind::Brush: {
            // The null test comes first, so a null brush reports style 1 whatever else it holds; 3
            // is a pattern and 0 a solid colour.
            LOGBRUSH lb{UINT(o->brush.null ? 1 : o->brush.pattern ? 3 : 0), o->brush.color, 0};
            return give(&lb, sizeof lb);
        }
        case ObjKind::Palette: {
            // A palette reports only its number of entries, not the colours.
            int16_t count = int16_t(o->palette.size());
            return give(&count, sizeof count);
        }
        default: return 0;
    }
}
