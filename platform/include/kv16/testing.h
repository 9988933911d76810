// The substitute's aids for tests, apart from the re-created API: fault
// injection, read hooks, counters of live resources and beeps, and resets
// back to a clean platform.
#pragma once
#include <cstddef>

#include "kv16/types.h"

// ---- Kernel ------------------------------------------------------------------
UINT GlobalLockCount(HGLOBAL h);  // current lock count
size_t GlobalLiveBlocks();        // live global blocks, for leak checks
size_t OpenFileCount();

// Fault injection.
// Allocation number `nth` (1-based, counted from now) fails; every=true makes
// it and all later ones fail. nth 0 turns allocation faults off.
void FaultFailAllocation(unsigned nth, bool every = false);
// Read call number `nth` (1-based, counted from now; _lread, _hread and
// ReadFileAt alike) fails (returns the error value) or, with shortBy > 0,
// returns that many bytes fewer than it otherwise would. nth 0 turns read
// faults off. every=true makes it and all later reads fail.
void FaultFailRead(unsigned nth, bool every = false);
void FaultShortRead(unsigned nth, UINT shortBy);
// Read call `nth`: its first `times` system reads fail with EINTR (0: all
// of them, as a descriptor that is interrupted for ever).
void FaultInterruptRead(unsigned nth, unsigned times, bool every = false);
// Read call `nth`: its system reads return 0 as at the end of the file while
// the file still holds the bytes (as a network or FUSE file can).
void FaultEndReadEarly(unsigned nth, bool every = false);
void FaultReset();
// Whether an armed allocation or read fault has failed a call since it was set.
bool FaultFired();
// Called at the start of every read (_lread, _hread, ReadFileAt) with its
// number, counted from SetReadHook: lets a test change the file between two
// reads (e.g. grow it between the passes of a load).
using ReadHook = void (*)(HFILE f, unsigned readNumber, void* user);
void SetReadHook(ReadHook hook, void* user);

// ---- GDI ---------------------------------------------------------------------
// Pens, brushes, fonts, bitmaps, regions, palettes, metafiles and icons
// created and not yet deleted; stock objects and DCs are not counted.
size_t GdiLiveObjects();
// Bytes of glyph pixels the font cache holds.
size_t GdiFontCacheGlyphBytes();
// Where the font files are looked for (null: the installed ones). A folder
// without them makes every font the built-in bitmap font.
void SetFontDirectoryForTests(const char* directory);

// ---- USER --------------------------------------------------------------------
// Beeps are counted (and reported to the front end's beep hook).
unsigned BeepCount();
void ResetSysColors();  // back to the classic default scheme
// Drops every window, class, queue entry, timer, clipboard content and the
// front end's hooks (tests start from a clean desktop).
void ResetUser();
