// The library's start-up and exit procedures, run by the loader.
#pragma once
#include "kv16/types.h"

// Records the instance handle; the rest of the arguments are the loader's.
int LibraryStartup(HINSTANCE instance, WORD dataSegment, WORD heapSize, FARPTR commandLine);
int LibraryExit(int systemExit);
