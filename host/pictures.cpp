/*
 * Keeps the host's pictures in a table of slots and answers the picture services from it.
 * ServePictureService picks the service by number and translates a far output pointer before
 * HostPictureInfo fills the block behind it. Deleted slots are reused, so a handle kept after its
 * deletion may later name another picture.
 */
#include "pictures.h"

#include <cstring>
#include <vector>

#include "kv16/kernel.h"

namespace {

struct HostPicture {
    BYTE type = HOST_PICTURE_NONE;  // NONE marks a free slot
    WORD handle = 0;
    WORD paletteOrXExt = 0;
    WORD yExt = 0;
};

// Handles are slot index + 1, so 0 stays "no picture".
std::vector<HostPicture> pictures;

const HostPicture* Find(HPIC picture) {
    if (picture == 0 || picture > pictures.size()) return nullptr;
    const HostPicture& p = pictures[picture - 1];
    return p.type == HOST_PICTURE_NONE ? nullptr : &p;
}

void PutWord(BYTE* at, WORD value) {
    at[0] = BYTE(value & 0xFF);
    at[1] = BYTE(value >> 8);
}

// Multiplies before dividing to keep precision: 1440 twips give 96 pixels and 100 give 6, the
// fraction being dropped toward zero. A negative distance survives as its 16-bit pattern, so -100
// gives -6, stored as 0xFFFA.
WORD TwipsToPixels(LONG twips) { return WORD(int16_t(twips * SCREEN_DPI / TWIPS_PER_INCH)); }

constexpr WORD VERSION_WITH_PALETTES = 0x0200;

}  // namespace

HPIC HostCreatePicture(int type, WORD handle, WORD paletteOrXExt, WORD yExt) {
    if (type < HOST_PICTURE_BITMAP || type > HOST_PICTURE_ICON) return 0;
    const HostPicture entry{BYTE(type), handle, paletteOrXExt, yExt};
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (pictures[i].type == HOST_PICTURE_NONE) {
            pictures[i] = entry;
            return HPIC(i + 1);
        }
    }
    // Free slots have been tried by now; the table stops growing at 65535 entries, which makes
    // 0xFFFF the highest handle.
    if (pictures.size() >= 0xFFFF) return 0;
    pictures.push_back(entry);
    return HPIC(pictures.size());
}

void HostDeletePicture(HPIC picture) {
    // The slot is emptied rather than erased, because removing it would shift the index behind
    // each later handle.
    if (Find(picture)) pictures[picture - 1] = HostPicture{};
}

void HostPictureInfo(HPIC picture, BYTE* out14, WORD version) {
    std::memset(out14, 0, HOST_PICTURE_INFO_SIZE);
    const HostPicture* p = Find(picture);
    if (!p) return;
    out14[0] = p->type;
    PutWord(out14 + 1, p->handle);
    if (p->type == HOST_PICTURE_METAFILE) {
        PutWord(out14 + 3, p->paletteOrXExt);
        PutWord(out14 + 5, p->yExt);
    } else if (version >= VERSION_WITH_PALETTES) {
        PutWord(out14 + 3, p->paletteOrXExt);  // older layouts have no palette
    }
}

WORD HostUnitsToPixelsX(LONG twips) { return TwipsToPixels(twips); }
WORD HostUnitsToPixelsY(LONG twips) { return TwipsToPixels(twips); }

bool ServePictureService(WORD service, const DWORD* args, int argCount, WORD hostVersion, DWORD* result) {
    // Arguments that were not passed read as 0.
    auto arg = [&](int i) { return i < argCount ? args[i] : 0; };
    *result = 0;
    switch (service) {
        case HS_HostXToPixels: *result = HostUnitsToPixelsX(LONG(arg(0))); return true;
        case HS_HostYToPixels: *result = HostUnitsToPixelsY(LONG(arg(0))); return true;
        case HS_GetHostVersion: *result = hostVersion; return true;
        case HS_GetPictureInfo:
        case HS_GetPictureInfoEx: {
            // 136 is the service of hosts before 2.00 and answers in their layout.
            const WORD layout = service == HS_GetPictureInfo ? WORD(0x0100) : WORD(arg(2));
            // When the far pointer does not translate, nothing is written, yet the service still
            // counts as served.
            if (BYTE* out = static_cast<BYTE*>(FarToNative(arg(1))))
                HostPictureInfo(HPIC(arg(0)), out, layout);
            return true;
        }
        default: return false;
    }
}
