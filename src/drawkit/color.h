// Colour values the control keeps: an RGB colour or a reference to one of
// the system colours, resolved at the moment of drawing.
#pragma once
#include "kv16/types.h"

using HostColor = DWORD;

constexpr HostColor HOST_SYSCOLOR_BASE = 0x80000000;
constexpr int HOST_SYSCOLOR_LAST = 18;  // COLOR_BTNTEXT; 19 and 20 are not translated

// A system-colour reference becomes the current RGB value; anything else
// is returned exactly as stored.
COLORREF ResolveColor(HostColor color);
