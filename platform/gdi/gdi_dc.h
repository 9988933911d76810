// Device contexts, their state, logical and device coordinates, and the
// drawing target a call resolves to.
#pragma once
#include <optional>
#include <vector>
#include <memory>

#include "gdi_objects.h"
#include "window_dc.h"

namespace kv16::gdi {

enum class DcKind : uint8_t { Display, Memory, Meta };

struct DcState {
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    HPALETTE palette = 0;
    HBITMAP bitmap = 0;
    COLORREF text = 0, bk = 0xFFFFFF;
    int bkMode = OPAQUE, rop2 = R2_COPYPEN, stretchMode = BLACKONWHITE, mapMode = MM_TEXT;
    int winOrgX = 0, winOrgY = 0, winExtX = 1, winExtY = 1;
    int vpOrgX = 0, vpOrgY = 0, vpExtX = 1, vpExtY = 1;
    bool hasClip = false;
    Region clip;  // device coordinates
    int curX = 0, curY = 0;  // logical
};

struct DeviceContext {
    DcKind kind = DcKind::Memory;
    HWND hwnd = 0;
    int originX = 0, originY = 0;  // surface position of device (0, 0)
    Region base;                   // display DCs: screen pixels they may touch
    DcState state;
    std::vector<DcState> saved;
    std::shared_ptr<MetaFileData> recording;  // metafile DCs
};

DeviceContext* FindDC(HDC h);
HDC AddDC(DeviceContext dc);
void RemoveDC(HDC h);
bool IsSelectedAnywhere(HGDIOBJ h);
void ClearDCs();

// Logical <-> device coordinates.
struct IPoint {
    int x = 0, y = 0;
};
IPoint ToDevice(const DcState& s, int x, int y);
IPoint ToLogical(const DcState& s, int x, int y);
IRect ToDeviceRect(const DcState& s, const RECT& r);  // normalised
IRect ToDeviceRect(const DcState& s, int l, int t, int r, int b);
IRect ToLogicalRect(const DcState& s, const IRect& device);

// What a drawing call paints on: the surface, the device origin on it and the
// pixels it may touch (surface coordinates).
struct Target {
    DeviceContext* dc = nullptr;
    Surface* surface = nullptr;
    int offX = 0, offY = 0;
    Region clip;
};
std::optional<Target> ResolveTarget(HDC hdc);
void FinishDrawing(const Target& t);
Region EffectiveClip(const DeviceContext& dc);  // surface coordinates

}  // namespace kv16::gdi
