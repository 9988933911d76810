// The class's toolbox pictures: device-independent bitmaps (4 bits per
// pixel) registered as the module's bitmap resources at start-up.
#pragma once
#include "kv16/types.h"

constexpr WORD kToolboxBitmapIds[] = {8010, 8011, 8013, 8016};

// Registers the four bitmaps for the module instance; false if one failed.
bool RegisterToolboxBitmaps(HINSTANCE instance);
