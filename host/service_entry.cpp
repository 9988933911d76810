/*
 * Routes the module's numbered service calls into the host. InstallServiceEntry registers Serve as
 * a far procedure and stores its far pointer in the task's stack segment; a caller reads it there
 * and resolves it, as CallService does. Serve handles control, property and string services itself
 * and hands other numbers to the picture services. Each answer is one DWORD, 0 where a service has
 * nothing to return.
 */
#include "service_entry.h"

#include <cstring>

#include "events.h"
#include "forms_internal.h"
#include "host_strings.h"
#include "kv16/kernel.h"
#include "pictures.h"
#include "properties.h"
#include "records.h"

namespace kvhost::detail {
namespace {

WORD SetErrorText(WORD number, FARPTR text) {
    // A later call with the same number replaces the text.
    State().errorTexts[number] = TextAt(text);
    return number;  // the code the control returns as its property result
}

DWORD Serve(WORD service, const DWORD* args, int argCount) {
    // Arguments left out at the end read as 0, so a short call does not run past the array.
    auto arg = [&](int i) { return i < argCount ? args[i] : 0; };
    switch (service) {
        case HS_RegisterControlClass: return RegisterControlClass(HINSTANCE(arg(0)), arg(1)) ? 0xFFFFFFFF : 0;
        case HS_LocateRecord: return RecordFar(arg(0));
        case HS_DefaultProcedure:
            return DWORD(DefaultProcedure(arg(0), HWND(arg(1)), UINT(arg(2)), WPARAM(arg(3)), LONG(arg(4))));
        // The index is cut to its low 16 bits, so 0x00010003 raises event 3.
        case HS_RaiseEvent: RaiseEvent(arg(0), int(WORD(arg(1)))); return 0;
        case HS_SetPropertyThroughHost: SetPropertyFromModule(arg(0), int(WORD(arg(1))), arg(2)); return 0;
        // The text is the second argument; the first is not used.
        case HS_NewHostString: return NewStringFromFar(arg(1));
        case HS_FreeHostString: FreeString(arg(0)); return 0;
        case HS_HostStringText: return StringText(arg(0));
        case HS_LockHostString: return LockString(arg(0));
        case HS_UnlockHostString: UnlockString(arg(0)); return 0;
        case HS_ControlWindowOf: {
            const ControlState* c = FindControl(arg(0));
            return c ? c->window : 0;
        }
        case HS_RecreateWindow: RecreateControlWindow(arg(0)); return 0;
        case HS_HelpKeyOf: return State().classInfo.classRecord;
        case HS_HostMode: return CurrentHostMode();
        case HS_SetErrorText: return SetErrorText(WORD(arg(0)), arg(1));
        default: {
            DWORD result = 0;
            // For a number the picture services do not know, result stays 0, and that becomes the
            // answer.
            ServePictureService(service, args, argCount, State().config.hostVersion, &result);
            return result;
        }
    }
}

FARPTR* EntrySlot() {
    BYTE* ss = static_cast<BYTE*>(FarToNative(MAKEFARPTR(TaskStackSelector(), 0)));
    return ss ? reinterpret_cast<FARPTR*>(ss + HOST_ENTRY_OFFSET_IN_SS) : nullptr;
}

}  // namespace

bool InstallServiceEntry() {
    // The cast below drops the signature, so this check ties Serve to the type that callers cast
    // back to.
    static_assert(std::is_same_v<decltype(&Serve), HostServiceEntry>);
    const FARPTR entry = RegisterFarProc(reinterpret_cast<FARPROC>(&Serve));
    FARPTR* slot = EntrySlot();
    if (!entry || !slot) return false;
    std::memcpy(slot, &entry, sizeof entry);
    return true;
}

void RemoveServiceEntry() {
    // Only the slot is cleared, and nothing happens when the stack segment does not translate.
    if (FARPTR* slot = EntrySlot()) std::memset(slot, 0, sizeof(FARPTR));
}

}  // namespace kvhost::detail

namespace kvhost::testing {
DWORD CallService(WORD service, std::initializer_list<DWORD> args) {
    BYTE* ss = static_cast<BYTE*>(FarToNative(MAKEFARPTR(TaskStackSelector(), 0)));
    if (!ss) return 0;
    FARPTR entry;
    std::memcpy(&entry, ss + HOST_ENTRY_OFFSET_IN_SS, sizeof entry);
    auto fn = reinterpret_cast<HostServiceEntry>(ResolveFarProc(entry));
    return fn ? fn(service, args.begin(), int(args.size())) : 0;
}
}  // namespace kvhost::testing
