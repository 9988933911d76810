/*
 * Answers host service calls in place of a real host by swapping the far pointer in a fixed slot
 * of the task's stack segment. Calls through that slot reach FakeEntry, which logs them in the
 * installed FakeHost and replies from its fields. The host is held by pointer, so it must outlive
 * its FakeHostInstall.
 */
#include "fake_host.h"

#include <cstring>

#include "kv16/kernel.h"

namespace {

FakeHost* current = nullptr;

void PutWord(BYTE* at, WORD v) {
    at[0] = BYTE(v & 0xFF);
    at[1] = BYTE(v >> 8);
}

DWORD FakeEntry(WORD service, const DWORD* args, int argCount) {
    if (!current) return 0;
    // Logged before the switch, so services that just get 0 are recorded too.
    current->calls.push_back({service, std::vector<DWORD>(args, args + argCount)});
    switch (service) {
        case HS_GetHostVersion: return current->version;
        case HS_HostXToPixels:
        // Signed, 15 units to a pixel: 1440 gives 96 and -30 gives -2; a remainder is dropped
        // toward zero.
        case HS_HostYToPixels: return DWORD(LONG(args[0]) * 96 / 1440);
        case HS_GetPictureInfo:
        case HS_GetPictureInfoEx:
            if (BYTE* out = static_cast<BYTE*>(FarToNative(args[1]))) {
                // The reply is packed, with words at odd offsets 1, 3 and 5, hence the bytewise
                // PutWord; bytes 7 to 13 stay zero.
                std::memset(out, 0, 14);
                out[0] = current->picture.type;
                PutWord(out + 1, current->picture.handle);
                PutWord(out + 3, current->picture.paletteOrXExt);
                PutWord(out + 5, current->picture.yExt);
            }
            return 0;
        default: return 0;
    }
}

// A second far procedure, so that it can live at a chosen offset while the
// first keeps the offset the kernel gave it.
DWORD FakeEntryAtFixedOffset(WORD service, const DWORD* args, int argCount) {
    return FakeEntry(service, args, argCount);
}

BYTE* EntrySlot() {
    BYTE* ss = static_cast<BYTE*>(FarToNative(MAKEFARPTR(TaskStackSelector(), 0)));
    return ss + HOST_ENTRY_OFFSET_IN_SS;
}

}  // namespace

FakeHostInstall::FakeHostInstall(FakeHost& host, WORD entryOffset) {
    current = &host;
    HostServiceEntry fn = entryOffset ? &FakeEntryAtFixedOffset : &FakeEntry;
    entry_ = RegisterFarProc(reinterpret_cast<FARPROC>(fn), entryOffset);
    std::memcpy(&previous_, EntrySlot(), sizeof previous_);
    std::memcpy(EntrySlot(), &entry_, sizeof entry_);
}

FakeHostInstall::~FakeHostInstall() {
    // Once current is null, a late call to either procedure returns 0 and logs nothing.
    std::memcpy(EntrySlot(), &previous_, sizeof previous_);
    current = nullptr;
}
