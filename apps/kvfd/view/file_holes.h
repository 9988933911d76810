// Where an open file holds data, for the scans that step over the holes of
// a sparse file (searches, the results view, the overview strip).
#pragma once
#include <cstdint>

#include "hole_lines.h"

logscan::FileHoles HolesOf(int fd, int64_t fileSize);
