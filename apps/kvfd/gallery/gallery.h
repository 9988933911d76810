// `kvfd gallery --out FILE.png`: a labelled sheet of everything the drawing
// kit draws, so a person can look at it. Exits 0, or 2 for a usage error or a
// PNG that cannot be written.
#pragma once
#include "common/subcommand.h"

extern const Subcommand kGalleryCommand;
