// The GDI object table: pens, brushes, fonts, bitmaps, regions, palettes,
// metafiles and icons behind 16-bit handles.
#pragma once
#include <array>
#include <memory>
#include <vector>

#include "gdi_surface.h"

namespace kv16::gdi {

enum class ObjKind : uint8_t { Pen, Brush, Font, Bitmap, Region, Palette, MetaFile, Icon };

struct PenData {
    int style = PS_SOLID;
    COLORREF color = 0;
};
struct BrushData {
    bool null = false;
    bool pattern = false;
    bool monoPattern = false;  // 1 bits take the DC's background colour, 0 bits its text colour
    COLORREF color = 0;
    std::array<uint32_t, 64> pat{};  // 8x8 pixels, row-major
};
struct MetaRecord;
struct MetaFileData {
    std::vector<MetaRecord> records;
};

struct GdiObject {
    ObjKind kind = ObjKind::Pen;
    bool stock = false;
    PenData pen;
    BrushData brush;
    LOGFONT font{};
    std::shared_ptr<Surface> bitmap;
    HDC selectedInto = 0;  // bitmaps live in at most one DC
    Region region;
    std::vector<COLORREF> palette;
    std::shared_ptr<MetaFileData> metafile;
    std::vector<uint32_t> icon;  // 32x32 ARGB
    // Under the leak checker, a byte allocated when the object is made and
    // freed when it is deleted: an object still alive at exit is reported
    // with the stack that made it.
    char* witness = nullptr;
};

GdiObject* FindObject(HGDIOBJ h);
GdiObject* FindObject(HGDIOBJ h, ObjKind kind);
HGDIOBJ AddObject(GdiObject obj);
HBITMAP DefaultBitmap();  // the 1x1 monochrome bitmap of a fresh memory DC
void EnsureGdiInitialized();

}  // namespace kv16::gdi
