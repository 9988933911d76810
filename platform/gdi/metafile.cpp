// Minimal metafiles: a metafile DC records drawing calls, PlayMetaFile
// replays them through the target DC's own mapping.
#include <vector>

#include "gdi_objects.h"
#include "gdi_dc.h"
#include "gdi_metafile.h"

using namespace kv16;
using namespace kv16::gdi;

namespace kv16::gdi {
// Collects drawing calls in a list and later issues them again on another DC. A recording DC
// shares its list with the metafile object made when it is closed; playback walks that list in
// order and rebuilds pens, brushes and fonts as short-lived objects in the handle table. Record
// does nothing on a DC that has no list.
void Record(DeviceContext& dc, MetaRecord rec) {
    if (dc.recording) dc.recording->records.push_back(std::move(rec));
}
}  // namespace kv16::gdi

HDC CreateMetaFile(const char* nullForMemory) {
    if (nullForMemory) return 0;  // only memory metafiles
    DeviceContext dc;
    dc.kind = DcKind::Meta;
    dc.recording = std::make_shared<MetaFileData>();
    return AddDC(std::move(dc));
}

HMETAFILE CloseMetaFile(HDC metaDc) {
    DeviceContext* dc = RecordingDC(metaDc);
    if (!dc) return 0;
    GdiObject o;
    o.kind = ObjKind::MetaFile;
    // The object takes its share of the list before RemoveDC erases the DC, because dc points into
    // the table and dangles after that.
    o.metafile = dc->recording;
    RemoveDC(metaDc);
    return AddObject(std::move(o));
}

BOOL DeleteMetaFile(HMETAFILE mf) {
    if (!FindObject(mf, ObjKind::MetaFile)) return FALSE16;
    return DeleteObject(mf);
}

namespace {

// Objects created while playing; deleted once the DC's state is restored.
struct Playback {
    HDC hdc;
    std::vector<HGDIOBJ> created;

    void Select(GdiObject obj) {
        HGDIOBJ h = AddObject(std::move(obj));
        created.push_back(h);
        SelectObject(hdc, h);
    }
    HBRUSH TemporaryBrush(const BrushData& b) {
        GdiObject o;
        o.kind = ObjKind::Brush;
        o.brush = b;
        HGDIOBJ h = AddObject(std::move(o));
        // The brush outlives the call it is made for: a metafile with 100 FillRect records holds
        // 100 brushes until playback ends.
        created.push_back(h);
        return h;
    }
    void Play(const MetaRecord& r);
};

void Playback::Play(const MetaRecord& r) {
    // Used by FillRect and FrameRect alone, where a to d are left, top, right and bottom; for
    // PatBlt, c and d are a width and a height.
    RECT rect{r.a, r.b, r.c, r.d};
    GdiObject obj;
    switch (r.op) {
        case MetaOp::SelectPen:
            obj.kind = ObjKind::Pen;
            obj.pen = r.pen;
            Select(std::move(obj));
            break;
        case MetaOp::SelectBrush:
            obj.kind = ObjKind::Brush;
            obj.brush = r.brush;
            Select(std::move(obj));
            break;
        case MetaOp::SelectFont:
            obj.kind = ObjKind::Font;
            obj.font = r.font;
            Select(std::move(obj));
            break;
        case MetaOp::FillRect: FillRect(hdc, &rect, TemporaryBrush(r.brush)); break;
        case MetaOp::FrameRect: FrameRect(hdc, &rect, TemporaryBrush(r.brush)); break;
        case MetaOp::MoveTo: MoveTo(hdc, r.a, r.b); break;
        case MetaOp::LineTo: LineTo(hdc, r.a, r.b); break;
        case MetaOp::SetPixel: SetPixel(hdc, r.a, r.b, r.value); break;
        case MetaOp::Rectangle: Rectangle(hdc, r.a, r.b, r.c, r.d); break;
        case MetaOp::TextOut: TextOut(hdc, r.a, r.b, r.text.data(), int16_t(r.text.size())); break;
        case MetaOp::SetTextColor: SetTextColor(hdc, r.value); break;
        case MetaOp::SetBkColor: SetBkColor(hdc, r.value); break;
        case MetaOp::SetBkMode: SetBkMode(hdc, int(r.value)); break;
        case MetaOp::SetROP2: SetROP2(hdc, int(r.value)); break;
        case MetaOp::PatBlt: PatBlt(hdc, r.a, r.b, r.c, r.d, r.value); break;
        case MetaOp::SetWindowOrg: SetWindowOrg(hdc, r.a, r.b); break;
        case MetaOp::SetWindowExt: SetWindowExt(hdc, r.a, r.b); break;
    }
}

}  // namespace

// The target DC is left as it was found, and every object the metafile
// needed is gone afterwards.
BOOL PlayMetaFile(HDC hdc, HMETAFILE mf) {
    GdiObject* o = FindObject(mf, ObjKind::MetaFile);
    if (!o || !FindDC(hdc)) return FALSE16;
    // This share keeps the records alive through the loop even if the metafile's object is erased
    // meanwhile.
    std::shared_ptr<MetaFileData> data = o->metafile;
    Playback play{hdc, {}};
    int16_t level = SaveDC(hdc);
    for (const MetaRecord& r : data->records) play.Play(r);
    // Must come before the deletions: DeleteObject refuses a handle still selected in a DC or in
    // one of its saved states, and the object would stay in the table.
    RestoreDC(hdc, level);
    for (HGDIOBJ h : play.created) DeleteObject(h);
    return TRUE16;
}
