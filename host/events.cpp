/*
 * Brings window messages and control events to the program's handlers. DefaultProcedure hands
 * property messages to the property code; for a window message it raises the matching standard
 * events and then runs the platform's default procedure. A standard event is looked up by code in
 * the registered class's event list and reaches RaiseEvent as an index into it. RaiseEvent counts
 * running events per control and for the whole host, and the host-wide count limits recursion.
 */
#include "events.h"

#include "kv16/user.h"
#include "properties.h"
#include "records.h"
#include "standard_names.h"

namespace kvhost::detail {
namespace {

// A class that does not list the event raises nothing.
void RaiseStandard(HCTL control, int code) {
    const auto& events = State().classInfo.events;
    for (const EventInfo& e : events)
        if (e.standard && e.standardCode == code) return RaiseEvent(control, e.index);
}

// Standard events that a window message stands for, in the order raised.
void RaiseEventsOf(HCTL control, UINT msg) {
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: RaiseStandard(control, SE_MouseDown); break;
        case WM_LBUTTONUP:
            RaiseStandard(control, SE_MouseUp);
            // If a MouseUp handler destroyed the control, RaiseEvent no longer finds the handle
            // and Click is dropped.
            RaiseStandard(control, SE_Click);
            break;
        case WM_RBUTTONUP: RaiseStandard(control, SE_MouseUp); break;
        case WM_LBUTTONDBLCLK: RaiseStandard(control, SE_DblClick); break;
        case WM_MOUSEMOVE: RaiseStandard(control, SE_MouseMove); break;
        case WM_KEYDOWN: RaiseStandard(control, SE_KeyDown); break;
        case WM_CHAR: RaiseStandard(control, SE_KeyPress); break;
        case WM_KEYUP: RaiseStandard(control, SE_KeyUp); break;
        case WM_SETFOCUS: RaiseStandard(control, SE_GotFocus); break;
        case WM_KILLFOCUS: RaiseStandard(control, SE_LostFocus); break;
        default: break;
    }
}

}  // namespace

void RaiseEvent(HCTL control, int eventIndex) {
    StressPoint();
    HostState& s = State();
    if (CurrentHostMode() == HOST_MODE_DESIGN) return;  // no program code runs at design time
    if (eventIndex < 0 || eventIndex >= int(s.classInfo.events.size())) return;
    if (EventStackExhausted()) return;
    ControlState* c = FindControl(control);
    if (!c || !c->api) return;
    Control* api = c->api;
    const std::string name = s.classInfo.events[size_t(eventIndex)].name;
    ++c->eventDepth;
    ++s.eventNesting;
    if (s.eventObserver) s.eventObserver(*api, name);
    // Copy: a handler may add handlers or re-enter.
    const std::vector<EventHandler> handlers = ControlAccess::Handlers(*api);
    for (const EventHandler& h : handlers) h(*api, name);
    --s.eventNesting;
    // Looked up again because a handler may have destroyed the control. The host-wide count above
    // goes down in either case.
    if ((c = FindControl(control))) --c->eventDepth;
}

bool EventStackExhausted() { return State().eventNesting >= kMaxEventNesting; }

LONG DefaultProcedure(HCTL control, HWND hwnd, UINT msg, WPARAM wParam, LONG lParam) {
    if (msg == VBM_GETPROPERTY || msg == VBM_CHECKPROPERTY || msg == VBM_SETPROPERTY)
        return DefaultPropertyMessage(control, msg, wParam, lParam);
    // Other messages from 0x1000 up end here with 0: they raise no event and never reach
    // DefWindowProc.
    if (msg >= 0x1000) return 0;
    if (!hwnd) return 0;
    RaiseEventsOf(control, msg);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace kvhost::detail
