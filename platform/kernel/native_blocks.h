// Native memory behind global blocks: 64-byte aligned (the kernel's copy into
// a read buffer is several times slower at other alignments), and large blocks
// mapped on 2 MB boundaries and offered to transparent huge pages, so that a
// big line index costs a fault per 2 MB instead of per 4 KB. Zero-filled
// blocks come zeroed either way.
#pragma once
#include <cstddef>

#include "kv16/types.h"

namespace kv16::kernel {

// nullptr when out of memory. Blocks not zeroed are filled with `fill`.
BYTE* AllocateNative(size_t bytes, bool zeroed, BYTE fill);
// `bytes` must be what the block was allocated with.
void FreeNative(BYTE* data, size_t bytes);

// A large block given back by its owner: its pages are kept for the next
// room (a reload would have the kernel zero as many pages again) until the
// program next waits for input; a small one is freed at once.
void FreeNativeKeepingPages(BYTE* data, size_t bytes);
// Gives back the pages kept, if any.
void ReleaseKeptPages();

// Room for a block whose size is known only once it is written: mapped like
// a large block, charged only for what was touched. Its front may hold the
// pages of the last large block freed, with what that block held; the rest
// comes zeroed page by page as it is touched. nullptr when it cannot be had.
// *reused: the bytes at its front that are such pages.
BYTE* MapRoom(size_t bytes, size_t* reused);
void UnmapRoom(BYTE* room, size_t bytes);
// Faults in the whole pages of [at, at + bytes) writable, contents kept.
void PrefaultRoom(BYTE* at, size_t bytes);
// The whole pages of [at, at + bytes) not yet touched come as 4 KB pages.
void PreferSmallPages(BYTE* at, size_t bytes);
// The first `bytes` of the room as native block memory that FreeNative
// takes back (the room's tail is given back; a small block is copied out of
// it); nullptr when out of memory, the room given back either way.
BYTE* AdoptRoom(BYTE* room, size_t roomBytes, size_t bytes);

}  // namespace kv16::kernel
