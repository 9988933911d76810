// A minimal custom-control host for tests of the module: loads KVFDVW.so,
// serves the numbered services through the stack-segment entry, keeps
// records as moveable blocks (optionally moving them at every host call
// that may allocate, and poisoning the old place) and logs what the
// control asks of it. Windows are real platform windows.
#pragma once
#include <dlfcn.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "control/class_indices.h"
#include "control/control_record.h"
#include "kv16/kernel.h"
#include "kv16/user.h"
#include "kv16/vbapi.h"

namespace fakehost {

using GetModelInfoFn = FARPTR (*)(WORD);
using InitFn = BOOL (*)(WORD, BOOL);

// Loads the module and plays the host's side towards it. A FakeHost puts its own entry into the
// stack-segment slot and restores the old one when it goes. Messages reach the control through
// Send or its window procedure; the control's service calls come back through Entry to Serve,
// which logs them and answers from the maps of controls, strings and window rectangles. The static
// callbacks find the object through current. With relocate on, many services move the records, so
// a pointer to a record may be stale after any message.
inline void* Module() {
    static void* module = dlopen(KVFD_BIN_DIR "/KVFDVW.so", RTLD_LAZY);
    return module;
}
template <typename Fn>
Fn Export(const char* name) {
    // Nothing checks Fn against the exported function; the caller must name the right type.
    return reinterpret_cast<Fn>(dlsym(Module(), name));
}

inline FARPTR HostEntrySlotValue() {
    FARPTR v;
    std::memcpy(&v, static_cast<BYTE*>(FarToNative(MAKEFARPTR(TaskStackSelector(), 0))) + HOST_ENTRY_OFFSET_IN_SS,
                sizeof v);
    return v;
}
inline void SetHostEntrySlot(FARPTR v) {
    std::memcpy(static_cast<BYTE*>(FarToNative(MAKEFARPTR(TaskStackSelector(), 0))) + HOST_ENTRY_OFFSET_IN_SS, &v,
                sizeof v);
}

struct Call {
    WORD service;
    std::vector<DWORD> args;
};

// Only one may live at a time: the constructor takes over current, and the destructor sets it to
// null, not back to an earlier host.
class FakeHost {
public:
    bool relocate = false;
    WORD mode = HOST_MODE_RUN;
    // Each service call in order of arrival, with its raw arguments, including services that Serve
    // does not know.
    std::vector<Call> calls;
    std::vector<std::string> events;  // "event 9" for each RaiseEvent
    std::function<void(HCTL, WORD)> onEvent;
    LONG registerResult = -1;
    DWORD helpKey = 0;  // what HelpKeyOf answers
    size_t relocations = 0;

    FakeHost() {
        current = this;
        savedEntry_ = HostEntrySlotValue();
        SetHostEntrySlot(RegisterFarProc(reinterpret_cast<FARPROC>(&Entry)));
        proc_ = reinterpret_cast<ControlProc>(dlsym(Module(), "FDVWCTLPROC"));
        // When the variable is set it decides either way: "1" turns moving on, any other value
        // off. A test can still change relocate afterwards.
        if (const char* env = std::getenv("KVFD_HOST_RELOCATE")) relocate = std::string(env) == "1";
    }
    ~FakeHost() {
        // Windows go first, while current, the records and the slot still work, because destroying
        // one sends messages to the control, which may call services. c is a reference, so the
        // block freed is the one the record has moved to by then.
        for (auto& [hctl, c] : controls_) {
            if (c.hwnd && IsWindow(c.hwnd)) DestroyWindow(c.hwnd);
            GlobalFree(c.block);
        }
        for (auto& [hsz, block] : strings_) GlobalFree(block);
        if (form_) DestroyWindow(form_);
        SetHostEntrySlot(savedEntry_);
        current = nullptr;
    }

    // Allocates a record and sends the initialise message.
    HCTL NewControl() {
        const HCTL hctl = 0x00010000u + ++lastControl_;
        Control c;
        c.block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kControlRecordSize);
        c.far = GlobalLock(c.block);
        // Stored before the message is sent, so that the control can already locate its record
        // while it initialises. It has no window yet.
        controls_[hctl] = c;
        Send(hctl, VBM_INITIALIZE, 0, 0);
        return hctl;
    }
    // Makes the control's window on a form, then sends created.
    LONG CreateWindowFor(HCTL hctl, int w = 200, int h = 100) {
        MakeWindow(hctl, w, h);
        return Send(hctl, VBM_CREATED, 0, 0);
    }
    HWND Window(HCTL hctl) { return controls_[hctl].hwnd; }
    // The reference holds only until the next relocation; fetch it again after anything that sends
    // the control a message.
    ControlRecord& Record(HCTL hctl) { return *static_cast<ControlRecord*>(FarToNative(controls_[hctl].far)); }
    LONG Send(HCTL hctl, UINT msg, WPARAM wParam, LONG lParam) {
        return proc_(hctl, controls_[hctl].hwnd, msg, wParam, lParam);
    }
    void DestroyControlWindow(HCTL hctl) {
        if (HWND hwnd = controls_[hctl].hwnd) DestroyWindow(hwnd);
        // Cleared only after DestroyWindow, so that messages sent during destruction still find
        // their control by window.
        controls_[hctl].hwnd = 0;
    }

    // Property messages as the host sends them; strings travel as far text.
    LONG SetProperty(HCTL hctl, WORD index, LONG value) { return Send(hctl, VBM_SETPROPERTY, index, value); }
    LONG SetStringProperty(HCTL hctl, WORD index, const std::string& text) {
        const HSZ hsz = MakeString(text);
        const LONG r = Send(hctl, VBM_SETPROPERTY, index, LONG(TextOf(hsz)));
        // The text lives only as long as the message, so the control has to copy what it keeps.
        FreeString(hsz);
        return r;
    }
    LONG CheckStringProperty(HCTL hctl, WORD index, const std::string& text) {
        const HSZ hsz = MakeString(text);
        const LONG r = Send(hctl, VBM_CHECKPROPERTY, index, LONG(TextOf(hsz)));
        FreeString(hsz);
        return r;
    }
    LONG GetProperty(HCTL hctl, WORD index, LONG* value) {
        // The control writes through a far pointer, so the value needs a global block; zeroed, it
        // reads as 0 if the control writes nothing.
        const HGLOBAL slot = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4);
        const FARPTR far = GlobalLock(slot);
        const LONG r = Send(hctl, VBM_GETPROPERTY, index, LONG(far));
        std::memcpy(value, FarToNative(far), 4);
        GlobalFree(slot);
        return r;
    }
    std::string StringText(HSZ hsz) {
        auto it = strings_.find(hsz);
        return it == strings_.end() ? std::string("<no string>")
                                    : std::string(static_cast<const char*>(FarToNative(GlobalLock(it->second))));
    }
    // The setters above free their own strings, so what remains was made at the control's request
    // and not yet freed.
    size_t LiveStrings() const { return strings_.size(); }
    size_t CountCalls(WORD service) const {
        size_t n = 0;
        for (const Call& c : calls) n += c.service == service;
        return n;
    }

    static inline FakeHost* current = nullptr;

private:
    struct Control {
        HGLOBAL block = 0;
        FARPTR far = 0;
        HWND hwnd = 0;
    };

    static DWORD Entry(WORD service, const DWORD* args, int n) {
        return current->Serve(service, std::vector<DWORD>(args, args + n));
    }

    DWORD Serve(WORD service, std::vector<DWORD> a) {
        // Logged before it is served, so calls nested inside this one come later in the list.
        calls.push_back({service, a});
        switch (service) {
        case HS_RegisterControlClass: return DWORD(registerResult);
        // Does not move records, so the address returned is the current one; an unknown handle
        // gets null.
        case HS_LocateRecord: return controls_.count(a[0]) ? controls_[a[0]].far : 0;
        case HS_DefaultProcedure: return DWORD(DefaultProcedureOf(HWND(a[1]), UINT(a[2]), WPARAM(a[3]), LONG(a[4])));
        case HS_RaiseEvent:
            // Moved before the handler runs, so a control that uses an old record pointer after
            // raising an event reads poison.
            Relocate();
            events.push_back("event " + std::to_string(a[1]));
            if (onEvent) onEvent(a[0], WORD(a[1]));
            return 0;
        case HS_SetPropertyThroughHost:
            Relocate();
            // The property comes back to the control as a message nested in its own call, except
            // BackColor, which is only logged.
            if (a[1] != PROP_BackColor) proc_(a[0], controls_[a[0]].hwnd, VBM_SETPROPERTY, WPARAM(a[1]), LONG(a[2]));
            return 0;
        case HS_NewHostString: {
            // The move comes before the text is read, so the text passed must not lie in the
            // control's record.
            Relocate();
            const char* text = static_cast<const char*>(FarToNative(a[1]));
            return MakeString(text ? text : "");
        }
        case HS_FreeHostString: Relocate(); FreeString(a[0]); return 0;
        case HS_HostStringText: Relocate(); return TextOf(a[0]);
        case HS_ControlWindowOf: return controls_.count(a[0]) ? controls_[a[0]].hwnd : 0;
        case HS_RecreateWindow: {
            Relocate();
            const HCTL hctl = a[0];
            // The size noted at creation: a rectangle from 10,10 to 210,110 gives a new window of
            // 200 by 100. Unlike CreateWindowFor, no created message follows.
            const RECT r = windowRect_[hctl];
            DestroyControlWindow(hctl);
            MakeWindow(hctl, r.right - r.left, r.bottom - r.top);
            return 0;
        }
        case HS_HostMode: Relocate(); return mode;
        case HS_HelpKeyOf: return helpKey;
        default: return 0;
        }
    }


    LRESULT DefaultProcedureOf(HWND hwnd, UINT msg, WPARAM wParam, LONG lParam) {
        // Messages from 0x1000 up, and those without a window, are answered with 0 and not passed
        // to the platform.
        if (msg >= 0x1000 || hwnd == 0) return 0;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }

    HSZ MakeString(const std::string& text) {
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(text.size() + 1));
        std::memcpy(FarToNative(GlobalLock(block)), text.c_str(), text.size() + 1);
        const HSZ hsz = 0x00200000u + ++lastString_;
        strings_[hsz] = block;
        return hsz;
    }
    FARPTR TextOf(HSZ hsz) {
        auto it = strings_.find(hsz);
        return it == strings_.end() ? 0 : MAKEFARPTR(SELECTOROF(GlobalLock(it->second)), 0);
    }
    void FreeString(HSZ hsz) {
        auto it = strings_.find(hsz);
        // An unknown or already freed handle is ignored.
        if (it == strings_.end()) return;
        GlobalFree(it->second);
        strings_.erase(it);
    }

    // Every record to a new block; the old one poisoned and freed.
    void Relocate() {
        if (!relocate) return;
        ++relocations;
        for (auto& [hctl, c] : controls_) {
            // Allocated while the old block still exists, so the record really changes place. It
            // needs no zeroing, as the copy fills it.
            const HGLOBAL moved = GlobalAlloc(GMEM_MOVEABLE, kControlRecordSize);
            if (moved == 0) continue;  // allocation faults of a test: the record stays
            const FARPTR far = GlobalLock(moved);
            std::memcpy(FarToNative(far), FarToNative(c.far), kControlRecordSize);
            // Poisoned before it is freed, so that a stale pointer reads 0xDD bytes rather than
            // plausible old values.
            std::memset(FarToNative(c.far), 0xDD, kControlRecordSize);
            GlobalFree(c.block);
            c.block = moved;
            c.far = far;
        }
    }

    static LRESULT ControlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        FakeHost* host = current;
        // Messages sent during CreateWindow arrive before the window handle is stored, so they go
        // to the control being created; later ones are matched by handle.
        HCTL hctl = host->creating_;
        for (auto& [h, c] : host->controls_)
            if (c.hwnd == hwnd) hctl = h;
        return host->proc_(hctl, hwnd, msg, wParam, lParam);
    }

    void MakeWindow(HCTL hctl, int w, int h) {
        // The static makes the class registration run once per process, however many hosts and
        // controls follow.
        static bool registered = [] {
            WNDCLASS wc{};
            wc.style = CS_VREDRAW | CS_HREDRAW;
            wc.lpfnWndProc = &ControlWindowProc;
            wc.lpszClassName = "FakeHostControl";
            WNDCLASS form{};
            form.lpfnWndProc = &DefWindowProc;
            form.lpszClassName = "FakeHostForm";
            return RegisterClass(&wc) != 0 && RegisterClass(&form) != 0;
        }();
        (void)registered;
        // Made with the first control window and shared by the later ones as their parent.
        if (!form_) form_ = CreateWindow("FakeHostForm", "Form", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 640, 480, 0, 0, 0, nullptr);
        creating_ = hctl;
        const HWND hwnd = CreateWindow("FakeHostControl", "", 0x46000000 | WS_VISIBLE, 10, 10, int16_t(w), int16_t(h),
                                       form_, 0, 0, nullptr);
        creating_ = 0;
        controls_[hctl].hwnd = hwnd;
        // Kept for HS_RecreateWindow, which gets width and height back as differences.
        windowRect_[hctl] = RECT{10, 10, int16_t(10 + w), int16_t(10 + h)};
    }

    ControlProc proc_ = nullptr;
    FARPTR savedEntry_ = 0;
    std::map<HCTL, Control> controls_;
    std::map<HCTL, RECT> windowRect_;
    std::map<HSZ, HGLOBAL> strings_;
    // Raised before use and never lowered, so handles are not reused within a host: the first
    // control is 0x00010001, the first string 0x00200001.
    unsigned lastControl_ = 0, lastString_ = 0;
    HCTL creating_ = 0;
    HWND form_ = 0;
};

}  // namespace fakehost
