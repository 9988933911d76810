// Picture background painter: host pictures (bitmap, metafile, icon)
// stretched, at the top left or tiled into a rectangle, optionally with one
// colour left transparent.
#pragma once
#include "kv16/types.h"
#include "kv16/vbapi.h"

enum PictureType : BYTE { PICTURE_NONE = 0, PICTURE_BITMAP = 1, PICTURE_METAFILE = 2, PICTURE_ICON = 3 };

enum PictureMode : int16_t { PICTURE_STRETCH = 0, PICTURE_TOP_LEFT = 1, PICTURE_TILE = 2 };

// What the host's picture-information services write (14 bytes; bytes 0-6
// are read). Bytes 3-4 hold the palette of a bitmap or icon, or the
// horizontal extent of a metafile.
constexpr int PICTURE_INFO_SIZE = 14;
constexpr int PI_TYPE = 0, PI_HANDLE = 1, PI_PALETTE_OR_XEXT = 3, PI_YEXT = 5;

constexpr WORD HOST_VERSION_1 = 0x0100, HOST_VERSION_2 = 0x0200;
// A service entry at this offset belongs to a host that predates the
// version service; such a host is taken as 1.00.
constexpr WORD OLD_HOST_ENTRY_OFFSET = 0x00BC;

void DrawPictureBackground(HWND hwnd, HDC hdc, HPIC picture, RECT rect, int16_t pictureAutoSize,
                           HBRUSH fillBrush, int16_t pictureMode);
void DrawBitmapInRect(HWND hwnd, HDC hdc, HBITMAP bitmap, int16_t pictureAutoSize, HPALETTE palette,
                      int16_t pictureMode, HBRUSH fillBrush, RECT rect);

// Kit-wide settings shared by all controls; each setter returns what it stored.
int16_t SetBitmapTransparency(int16_t on);
COLORREF SetTransparentColor(COLORREF color);

// The host's version word, 0x0100 for hosts whose entry sits at 0x00BC.
WORD KitHostVersion();
