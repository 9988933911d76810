// Host pictures: the host's handles for a bitmap, a metafile or an icon,
// as the picture properties of a program hold them, and the host's units.
#pragma once
#include "kv16/types.h"
#include "kv16/vbapi.h"

constexpr int HOST_PICTURE_NONE = 0, HOST_PICTURE_BITMAP = 1, HOST_PICTURE_METAFILE = 2,
              HOST_PICTURE_ICON = 3;
constexpr int HOST_PICTURE_INFO_SIZE = 14;

// `paletteOrXExt` is the palette of a bitmap or icon (0 for none) or the
// horizontal extent of a metafile in host units; `yExt` its vertical
// extent. The GDI handles stay the caller's. Returns 0 for a bad type.
HPIC HostCreatePicture(int type, WORD handle, WORD paletteOrXExt, WORD yExt);
void HostDeletePicture(HPIC picture);
// Writes the 14-byte description in the layout of host `version`: byte 0
// type, 1-2 handle, 3-4 palette (2.00 on; 0 before) or metafile x extent,
// 5-6 metafile y extent, the rest 0. An unknown handle reads as type 0.
void HostPictureInfo(HPIC picture, BYTE* out14, WORD version);

// Host units are twips: 1440 per inch on a 96 dpi screen.
constexpr LONG TWIPS_PER_INCH = 1440, SCREEN_DPI = 96;
WORD HostUnitsToPixelsX(LONG twips);
WORD HostUnitsToPixelsY(LONG twips);
