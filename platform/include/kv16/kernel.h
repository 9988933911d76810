// KERNEL subset: global memory with 16-bit handles and far pointers,
// read-only files, module instances, the task's stack segment and far
// procedure addresses (fault injection and counters for tests: kv16/testing.h).
#pragma once
#include "kv16/types.h"

// ---- Global memory -------------------------------------------------------
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A block above 64 KB gets consecutive selectors, so selector + k * AHINCR
// addresses bytes k * 65536 onwards (huge pointer). The 16-bit selector space
// bounds the live blocks to about 512 MB in all; beyond that GlobalAlloc fails.
// Selector step between the 64 KB pieces of a huge block.
constexpr WORD AHINCR = 8;
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
FARPTR GlobalLock(HGLOBAL h);     // 0 on a bad handle; counts the lock
BOOL GlobalUnlock(HGLOBAL h);     // non-zero while still locked
HGLOBAL GlobalFree(HGLOBAL h);    // 0 on success, h on failure; frees even a locked block
DWORD GlobalSize(HGLOBAL h);      // 0 on a bad handle

// Platform extension: native room for a block whose size is known only once
// it has been written (a line index built while the file is read once).
// The room is no global block and has no far address; it costs only the
// pages written. Its contents are undefined until written: its front may
// reuse the pages of the last large block freed (a reload then costs no
// fresh pages), the rest comes zeroed. It holds at most the largest block there
// can be: `bytes` is what was granted, data null when none could be had.
struct BlockRoom {
    void* data = nullptr;
    DWORD bytes = 0;
    DWORD reusedBytes = 0;  // at the front: the freed block's pages, present already
};
BlockRoom ReserveBlockRoom(DWORD bytes);
void ReleaseBlockRoom(BlockRoom room);
// Platform extension: has the pages of [at, at + bytes), inside a room, made
// present and writable now, as the first stores would, their contents left
// as they are (zero, or a reused block's), so that threads can share a
// large room's first touch ahead of the stores. Only whole pages inside the
// range are taken; advice only: the stores work without it.
void PrefaultBlockRoom(void* at, DWORD bytes);
// Platform extension: the room's pages in [at, at + bytes) not yet touched
// come as small pages, for when a fresh large one proves slow to back (a VM
// that has handed its free memory to the host backs it a small page at a
// time, where small pages are mostly still backed). Advice only.
void PreferSmallPagesInRoom(void* at, DWORD bytes);
// GlobalAlloc(flags, bytes) with the room's first `bytes` as the block's
// contents, counted and failed by fault injection alike. It takes the room
// over whether it succeeds or not.
HGLOBAL GlobalAllocFromRoom(UINT flags, DWORD bytes, BlockRoom room);

// Resolves a far pointer to native memory; nullptr when the selector is
// unknown or the offset lies outside its block. Huge pointers work across
// the 64 KB steps of a large block.
void* FarToNative(FARPTR p);
// Huge-pointer arithmetic: `bytes` on from p, stepping selectors by AHINCR.
FARPTR FarAdd(FARPTR p, DWORD bytes);

// ---- Files (read-only) ---------------------------------------------------
constexpr int OF_READ = 0x0000;
constexpr int OF_SHARE_COMPAT = 0x0000;
constexpr int OF_SHARE_EXCLUSIVE = 0x0010;
constexpr int OF_SHARE_DENY_WRITE = 0x0020;
constexpr int OF_SHARE_DENY_READ = 0x0030;
constexpr int OF_SHARE_DENY_NONE = 0x0040;
constexpr int SEEK_FROM_START = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2;

// Opens read-only; never creates or writes. Files over 2^31 - 1 bytes are
// refused (their offsets do not fit the system's 32-bit signed offsets).
HFILE _lopen(const char* path, int mode);
UINT _lread(HFILE f, void* buffer, UINT count);   // (UINT)-1 on error
LONG _hread(HFILE f, void* buffer, LONG count);   // -1 on error
LONG _llseek(HFILE f, LONG offset, int origin);   // -1 on error
HFILE _lclose(HFILE f);                           // 0 or -1
// Platform extension: a positional read of up to count bytes at offset that
// leaves the file position alone; -1 on error. It counts as a read for fault
// injection, and worker threads may call it on a file while the thread that
// opened it waits for them.
LONG ReadFileAt(HFILE f, LONG offset, void* buffer, LONG count);
// Why the last _lopen failed, for messages to the user ("" when unknown).
const char* LastOpenError();
// Platform extension: a file that opened but turned out to go on past the
// largest offset (a device or pipe that keeps giving data) is refused by
// its reader, which leaves the same reason as an oversized file at open.
void NoteFileTooLarge();

// ---- Read progress (front ends) -------------------------------------------
// `counted` runs after every read (_lread, _hread, ReadFileAt) that returned bytes, with
// their number, on whichever thread read: it must be thread-safe. `between`
// runs after each such read made on the thread that installed the hooks
// (the window thread), so a front end can repaint while a long load reads;
// it must not send messages to the window whose code is reading. Either may
// be null. Install and remove them while no read is running.
using ReadCountedHook = void (*)(HFILE f, LONG bytes, void* user);
using ReadBetweenHook = void (*)(void* user);
void SetReadProgressHooks(ReadCountedHook counted, ReadBetweenHook between, void* user);
// Runs `between` when called on the installing thread: for code of that
// thread that waits while other threads read.
void ReadProgressPause();

// ---- Modules, stack segment, far procedures -------------------------------
// A module announces itself at load; it gets its instance handle here.
HINSTANCE RegisterModuleInstance(const char* moduleName);
// The task's stack segment: a small emulated block whose offset 0x20 the
// custom-control host fills with its service entry (a far procedure).
WORD TaskStackSelector();
// Far addresses of code: a registry of native functions under 32-bit far
// values. `offset` 0 lets the kernel choose.
using FARPROC = void (*)();
FARPTR RegisterFarProc(FARPROC fn, WORD wantedOffset = 0);
FARPROC ResolveFarProc(FARPTR p);
