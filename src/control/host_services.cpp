/*
 * Turns each host service into a typed function. The wrappers pack their arguments into 32-bit
 * values in the order the service takes them, and CallHostService looks up the host's entry and
 * calls it by number. The entry is read afresh on every call and nothing is cached. Without an
 * entry every wrapper yields 0, so callers see null records, handles and strings.
 */
#include "control/host_services.h"

#include <cstring>
#include <initializer_list>

#include "kv16/kernel.h"

namespace {

// Copies the far pointer out byte by byte, so its place in the stack segment need not be aligned.
// Returns 0 when the segment does not resolve.
FARPTR HostEntryPointer() {
    const BYTE* ss = static_cast<const BYTE*>(FarToNative(MAKEFARPTR(TaskStackSelector(), 0)));
    if (!ss) return 0;
    FARPTR entry;
    std::memcpy(&entry, ss + HOST_ENTRY_OFFSET_IN_SS, sizeof entry);
    return entry;
}

// The list's storage lasts until the call returns, so passing its address on is fine as long as
// the entry does not keep it.
DWORD Call(WORD service, std::initializer_list<DWORD> args) {
    return CallHostService(service, args.begin(), int(args.size()));
}

}  // namespace

DWORD CallHostService(WORD service, const DWORD* args, int argCount) {
    auto entry = reinterpret_cast<HostServiceEntry>(ResolveFarProc(HostEntryPointer()));
    if (!entry) return 0;  // no host: every service answers 0
    return entry(service, args, argCount);
}

// Gives 0 when there is no entry.
WORD HostEntryOffset() { return OFFSETOF(HostEntryPointer()); }

BOOL RegisterControlClass(HINSTANCE instance, FARPTR classRecord) {
    return BOOL(Call(HS_RegisterControlClass, {instance, classRecord}));
}
FARPTR LocateRecord(HCTL control) { return Call(HS_LocateRecord, {control}); }
LONG DefaultProcedure(HCTL control, HWND hwnd, UINT msg, WPARAM wParam, LONG lParam) {
    // Signed values travel as their bit pattern, so an lParam of -1 is passed as 0xFFFFFFFF, and
    // the answer is turned back into a signed LONG.
    return LONG(Call(HS_DefaultProcedure, {control, hwnd, msg, wParam, DWORD(lParam)}));
}
// The third argument is fixed at 0.
void RaiseEvent(HCTL control, WORD eventIndex) { Call(HS_RaiseEvent, {control, eventIndex, 0}); }
void SetPropertyThroughHost(HCTL control, WORD propertyIndex, LONG value) {
    Call(HS_SetPropertyThroughHost, {control, propertyIndex, DWORD(value)});
}
// Only the upper half of the control handle is passed: 0x12340056 goes out as 0x1234.
HSZ NewHostString(HCTL control, FARPTR text) { return Call(HS_NewHostString, {HIWORD(control), text}); }
void FreeHostString(HSZ hsz) { Call(HS_FreeHostString, {hsz}); }
FARPTR HostStringText(HSZ hsz) { return Call(HS_HostStringText, {hsz}); }
FARPTR LockHostString(HSZ hsz) { return Call(HS_LockHostString, {hsz}); }
void UnlockHostString(HSZ hsz) { Call(HS_UnlockHostString, {hsz}); }
HWND ControlWindowOf(HCTL control) { return HWND(Call(HS_ControlWindowOf, {control})); }
void RecreateWindow(HCTL control) { Call(HS_RecreateWindow, {control}); }
DWORD HelpKeyOf(HCTL control) { return Call(HS_HelpKeyOf, {control}); }
// The cast keeps the low 16 bits of the answer, as in the other WORD wrappers.
WORD HostMode() { return WORD(Call(HS_HostMode, {})); }
WORD SetErrorText(WORD errorNumber, FARPTR text) { return WORD(Call(HS_SetErrorText, {errorNumber, text})); }
WORD HostXToPixels(LONG hostUnits) { return WORD(Call(HS_HostXToPixels, {DWORD(hostUnits)})); }
WORD HostYToPixels(LONG hostUnits) { return WORD(Call(HS_HostYToPixels, {DWORD(hostUnits)})); }
void GetPictureInfo(HPIC picture, FARPTR buffer) { Call(HS_GetPictureInfo, {picture, buffer}); }
void GetPictureInfoEx(HPIC picture, FARPTR buffer, WORD hostVersion) {
    Call(HS_GetPictureInfoEx, {picture, buffer, hostVersion});
}
WORD GetHostVersion() { return WORD(Call(HS_GetHostVersion, {})); }
