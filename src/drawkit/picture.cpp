#include "drawkit/picture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "control/host_services.h"
#include "kv16/gdi.h"
#include "kv16/guards.h"
#include "kv16/kernel.h"
#include "kv16/user.h"

namespace {

// Kit-wide transparency settings, one copy for the whole library.
int16_t transparencyOn = 0;
COLORREF transparentColor = 0x00000000;

constexpr COLORREF WHITE = 0x00FFFFFF, BLACK = 0x00000000;

struct PictureInfo {
    BYTE type;
    WORD handle;
    WORD paletteOrXExt;
    WORD yExt;
};

WORD ReadWord(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }

// The description is written by the host into a buffer in emulated memory.
PictureInfo QueryPictureInfo(HPIC picture, WORD version) {
    PictureInfo info{};
    const kv16::LockedBlock block(GHND, PICTURE_INFO_SIZE);
    // Without a block the host is still asked, with a null buffer.
    if (version < HOST_VERSION_2)
        GetPictureInfo(picture, block.Far());
    else
        GetPictureInfoEx(picture, block.Far(), version);
    if (const BYTE* bytes = block.As<const BYTE>()) {
        info.type = bytes[PI_TYPE];
        info.handle = ReadWord(bytes + PI_HANDLE);
        info.paletteOrXExt = ReadWord(bytes + PI_PALETTE_OR_XEXT);
        info.yExt = ReadWord(bytes + PI_YEXT);
    }
    return info;
}

// Palette selected as a background palette and realized; remembers the one
// it replaced so that the closing step can put it back.
struct PaletteStep {
    HDC dc = 0;
    HPALETTE previous = 0;
};

PaletteStep SelectPicturePalette(HDC dc, WORD version, HPALETTE palette) {
    PaletteStep step;
    if (version < HOST_VERSION_2 || palette == 0) return step;
    step.dc = dc;
    step.previous = SelectPalette(dc, palette, TRUE16);
    RealizePalette(dc);
    return step;
}

void RestorePalette(const PaletteStep& step, WORD version) {
    if (version < HOST_VERSION_2 || step.previous == 0) return;
    SelectPalette(step.dc, step.previous, TRUE16);
    RealizePalette(step.dc);
}

int16_t Width(const RECT& r) { return int16_t(r.right - r.left); }
int16_t Height(const RECT& r) { return int16_t(r.bottom - r.top); }

void DrawMetafile(HWND hwnd, HDC hdc, const PictureInfo& info, const RECT& rect, int16_t autoSize,
                  HBRUSH fillBrush, int16_t mode) {
    const int16_t width = int16_t(HostXToPixels(LONG(int16_t(info.paletteOrXExt))));
    const int16_t height = int16_t(HostYToPixels(LONG(int16_t(info.yExt))));
    HDC mem = CreateCompatibleDC(hdc);
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, width, height);
    {
        kv16::DcStateSaver saver(mem);
        saver.Select(bitmap);
        SetMapMode(mem, MM_ANISOTROPIC);
        SetWindowExt(mem, Width(rect), Height(rect));
        SetViewportExt(mem, width, height);
        RECT clip{};
        GetClipBox(hdc, &clip);
        FillRect(mem, &clip, fillBrush);
        PlayMetaFile(mem, info.handle);
    }
    DeleteDC(mem);
    DrawBitmapInRect(hwnd, hdc, bitmap, autoSize, info.paletteOrXExt, mode, fillBrush, rect);
    DeleteObject(bitmap);
}

constexpr int16_t ICON_SIZE = 32;

HBITMAP IconOnBrush(HDC hdc, HICON icon, HBRUSH fillBrush) {
    HDC mem = CreateCompatibleDC(hdc);
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, ICON_SIZE, ICON_SIZE);
    {
        kv16::DcStateSaver saver(mem);
        saver.Select(bitmap);
        const RECT all{0, 0, ICON_SIZE, ICON_SIZE};
        FillRect(mem, &all, fillBrush);
        DrawIcon(mem, 0, 0, icon);
    }
    DeleteDC(mem);
    return bitmap;
}

// ---- Placing a bitmap ----------------------------------------------------

struct Placement {
    HDC target;
    HDC source;  // the bitmap's memory DC
    int16_t bw, bh;
    bool transparent;
    bool deviceTransparent;  // the device leaves the transparent colour out itself
    HDC maskDc = 0;
    HBITMAP mask = 0;
    HGDIOBJ oldMask = 0;
};

// Monochrome mask DC; the target maps its 0 bits to black and 1 bits to white.
void OpenMask(Placement& p) {
    const kv16::WindowDC screen(0);
    p.maskDc = CreateCompatibleDC(screen.Handle());
    p.mask = CreateBitmap(p.bw, p.bh, 1, 1, nullptr);
    p.oldMask = SelectObject(p.maskDc, p.mask);
    SetBkColor(p.target, WHITE);
    SetTextColor(p.target, BLACK);
    p.deviceTransparent = (GetDeviceCaps(screen.Handle(), CAPS1) & C1_TRANSPARENT) != 0;
}

// 1 where the bitmap shows the transparent colour.
void BuildMask(Placement& p) {
    SetBkColor(p.source, transparentColor);
    BitBlt(p.maskDc, 0, 0, p.bw, p.bh, p.source, 0, 0, SRCCOPY);
}

void CloseMask(Placement& p) {
    SelectObject(p.maskDc, p.oldMask);
    DeleteDC(p.maskDc);
    DeleteObject(p.mask);
}

// Background mode and colour for a device that drops the transparent
// colour; the saver gives the target's own back.
void BeginDeviceTransparency(kv16::DcStateSaver& target) {
    target.SetBkMode(NEWTRANSPARENT);
    target.SetBkColor(transparentColor);
}

// One placement of the bitmap part (0, 0, sw, sh) onto (x, y, w, h); three
// raster passes when the mask does the transparency.
void Blit(const Placement& p, int16_t x, int16_t y, int16_t w, int16_t h, int16_t sw, int16_t sh, bool stretch) {
    auto pass = [&](HDC src, DWORD rop) {
        if (stretch)
            StretchBlt(p.target, x, y, w, h, src, 0, 0, sw, sh, rop);
        else
            BitBlt(p.target, x, y, w, h, src, 0, 0, rop);
    };
    if (p.transparent && !p.deviceTransparent) {
        pass(p.source, SRCINVERT);
        pass(p.maskDc, SRCAND);
        pass(p.source, SRCINVERT);
    } else {
        pass(p.source, SRCCOPY);
    }
}

// A blit of its own: mask built and device colours set around this one blit.
void PlaceOnce(Placement& p, int16_t x, int16_t y, int16_t w, int16_t h, int16_t sw, int16_t sh, bool stretch) {
    if (!p.transparent) {
        Blit(p, x, y, w, h, sw, sh, stretch);
        return;
    }
    OpenMask(p);
    if (p.deviceTransparent) {
        kv16::DcStateSaver target(p.target);
        BeginDeviceTransparency(target);
        Blit(p, x, y, w, h, sw, sh, stretch);
    } else {
        BuildMask(p);
        Blit(p, x, y, w, h, sw, sh, stretch);
    }
    CloseMask(p);
}

void PlaceTopLeft(Placement& p, const RECT& rect, int16_t w, int16_t h, HBRUSH fillBrush) {
    FillRect(p.target, &rect, fillBrush);
    if (p.transparent)
        PlaceOnce(p, rect.left, rect.top, p.bw, p.bh, p.bw, p.bh, false);
    else
        PlaceOnce(p, rect.left, rect.top, std::min(p.bw, w), std::min(p.bh, h), 0, 0, false);
}

void PlaceTiles(Placement& p, const RECT& rect, int16_t w, int16_t h, HBRUSH fillBrush) {
    if (p.bw <= 0 || p.bh <= 0) return;  // no tile size to step by
    std::optional<kv16::DcStateSaver> target;
    if (p.transparent) {
        FillRect(p.target, &rect, fillBrush);
        OpenMask(p);
        BuildMask(p);
        if (p.deviceTransparent) BeginDeviceTransparency(target.emplace(p.target));
    }
    const int columns = w / p.bw + 1, rows = h / p.bh + 1;
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            const int x = rect.left + c * p.bw, y = rect.top + r * p.bh;
            const int tw = x + p.bw > rect.right ? rect.right - x : p.bw;
            const int th = y + p.bh > rect.bottom ? rect.bottom - y : p.bh;
            // When the width plus one is a multiple of the tile, the last
            // column starts one past the rectangle; such a tile has no pixels.
            if (tw <= 0 || th <= 0) continue;
            Blit(p, int16_t(x), int16_t(y), int16_t(tw), int16_t(th), 0, 0, false);
        }
    }
    if (p.transparent) {
        target.reset();
        CloseMask(p);
    }
}

void PlaceStretched(Placement& p, const RECT& rect, int16_t w, int16_t h) {
    kv16::DcStateSaver target(p.target);
    target.SetStretchMode(COLORONCOLOR);
    PlaceOnce(p, rect.left, rect.top, w, h, p.bw, p.bh, true);
}

// Outer window size and picture size, both counted with one extra pixel.
int16_t Span(int16_t from, int16_t to) { return int16_t(to - from + 1); }

// Resizes the window so that the picture area takes the bitmap's size;
// returns true when it did and `rect` became the new client rectangle.
bool AutoSizeWindow(HWND hwnd, RECT& rect, int16_t w, int16_t h, int16_t bw, int16_t bh) {
    if (std::abs(w - bw) <= 3 && std::abs(h - bh) <= 3) return false;
    RECT window{};
    GetWindowRect(hwnd, &window);
    const int16_t windowW = Span(window.left, window.right), windowH = Span(window.top, window.bottom);
    SetWindowPos(hwnd, 0, 0, 0, int16_t(bw + (windowW - w)), int16_t(bh + (windowH - h)),
                 SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(hwnd, &rect);
    return true;
}

}  // namespace

WORD KitHostVersion() {
    if (HostEntryOffset() == OLD_HOST_ENTRY_OFFSET) return HOST_VERSION_1;
    return GetHostVersion();
}

int16_t SetBitmapTransparency(int16_t on) { return transparencyOn = on; }
COLORREF SetTransparentColor(COLORREF color) { return transparentColor = color; }

void DrawPictureBackground(HWND hwnd, HDC hdc, HPIC picture, RECT rect, int16_t pictureAutoSize,
                           HBRUSH fillBrush, int16_t pictureMode) {
    const WORD version = KitHostVersion();
    const PictureInfo info = QueryPictureInfo(picture, version);
    switch (info.type) {
        case PICTURE_BITMAP: {
            const PaletteStep step = SelectPicturePalette(hdc, version, info.paletteOrXExt);
            DrawBitmapInRect(hwnd, hdc, info.handle, pictureAutoSize, info.paletteOrXExt, pictureMode, fillBrush, rect);
            RestorePalette(step, version);
            break;
        }
        case PICTURE_METAFILE: {
            // Bytes 3-4 of a metafile hold its extent; the palette step offers it as it is.
            const PaletteStep step = SelectPicturePalette(hdc, version, info.paletteOrXExt);
            DrawMetafile(hwnd, hdc, info, rect, pictureAutoSize, fillBrush, pictureMode);
            RestorePalette(step, version);
            break;
        }
        case PICTURE_ICON: {
            HBITMAP bitmap = IconOnBrush(hdc, info.handle, fillBrush);
            const PaletteStep step = SelectPicturePalette(hdc, version, info.paletteOrXExt);
            DrawBitmapInRect(hwnd, hdc, bitmap, pictureAutoSize, info.paletteOrXExt, pictureMode, fillBrush, rect);
            DeleteObject(bitmap);
            RestorePalette(step, version);
            break;
        }
        default: break;
    }
}

void DrawBitmapInRect(HWND hwnd, HDC hdc, HBITMAP bitmap, int16_t pictureAutoSize, HPALETTE palette,
                      int16_t pictureMode, HBRUSH fillBrush, RECT rect) {
    const WORD version = KitHostVersion();
    int16_t w = Span(rect.left, rect.right), h = Span(rect.top, rect.bottom);

    HDC mem = CreateCompatibleDC(hdc);
    PaletteStep step;
    {
        kv16::DcStateSaver saver(mem);
        saver.Select(bitmap);
        step = SelectPicturePalette(mem, version, palette);
        BITMAP bm{};
        GetObject(bitmap, sizeof bm, &bm);

        if (pictureAutoSize != 0 && pictureMode == PICTURE_STRETCH &&
            AutoSizeWindow(hwnd, rect, w, h, bm.bmWidth, bm.bmHeight)) {
            w = Span(rect.left, rect.right);
            h = Span(rect.top, rect.bottom);
        }

        Placement p{hdc, mem, bm.bmWidth, bm.bmHeight, transparencyOn != 0, false};
        switch (pictureMode) {
            case PICTURE_TOP_LEFT: PlaceTopLeft(p, rect, w, h, fillBrush); break;
            case PICTURE_TILE: PlaceTiles(p, rect, w, h, fillBrush); break;
            default: PlaceStretched(p, rect, w, h); break;
        }
    }
    RestorePalette(step, version);
    DeleteDC(mem);
}
