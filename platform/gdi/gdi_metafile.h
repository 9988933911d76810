// Metafile records and the recording DC.
#pragma once
#include <string>

#include "gdi_dc.h"

namespace kv16::gdi {

// Keeps a drawing call as plain data for later replay: a record pairs an operation with
// coordinates in a to d, and holds any pen, brush, font or text by value, so it needs no live
// handle.
enum class MetaOp : uint8_t {
    SelectPen, SelectBrush, SelectFont, FillRect, FrameRect, MoveTo, LineTo, SetPixel, Rectangle,
    TextOut, SetTextColor, SetBkColor, SetBkMode, SetROP2, PatBlt, SetWindowOrg, SetWindowExt
};
struct MetaRecord {
    explicit MetaRecord(MetaOp o, int16_t a0 = 0, int16_t b0 = 0, int16_t c0 = 0, int16_t d0 = 0)
        : op(o), a(a0), b(b0), c(c0), d(d0) {}
    MetaOp op;
    int16_t a = 0, b = 0, c = 0, d = 0;
    DWORD value = 0;
    PenData pen;
    BrushData brush;
    LOGFONT font{};
    std::string text;
};
DeviceContext* RecordingDC(HDC hdc);
void Record(DeviceContext& dc, MetaRecord rec);

}  // namespace kv16::gdi
