#include "drawkit/color.h"

#include "kv16/user.h"

COLORREF ResolveColor(HostColor color) {
    // Asked anew every time so a changed colour scheme shows at the next paint.
    if (HIWORD(color) == HIWORD(HOST_SYSCOLOR_BASE) && LOWORD(color) <= HOST_SYSCOLOR_LAST)
        return GetSysColor(LOWORD(color));
    return color;
}
