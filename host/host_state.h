// The host's inner state, shared by its source files (not installed).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "kv16/types.h"
#include "kv16/vbapi.h"
#include "kvhost/host.h"
#include "module_loader.h"

namespace kvhost::detail {

// Host-kept values of the standard properties, by standard code.
struct ControlState {
    HCTL handle = 0;
    Control* api = nullptr;
    Form* form = nullptr;
    HWND window = 0;
    std::map<int, Value> standard;
    HFONT font = 0;
    // Fonts replaced while a DC still had them selected (a handler that sets
    // a font property inside the control's paint); deleted once free.
    std::vector<HFONT> retiredFonts;
    int eventDepth = 0;  // handlers of this control's events now running
};

struct HostState {
    HostConfig config;
    bool running = false;
    ModuleExports module;
    HINSTANCE moduleInstance = 0;
    ClassInfo classInfo;
    bool classRegistered = false;
    std::map<HCTL, ControlState> controls;
    std::map<HWND, HCTL> windows;
    HCTL beingCreated = 0;  // the control whose window CreateWindow is making
    std::map<int, std::string> errorTexts;
    EventHandler eventObserver;
    int eventNesting = 0;  // events of any control now running, one inside another
    std::vector<std::unique_ptr<Form>> forms;
};

HostState& State();
ControlState* FindControl(HCTL control);
WORD CurrentHostMode();

// The control procedure with the window the host knows for the control.
LONG SendControl(HCTL control, UINT msg, WPARAM wParam, LONG lParam);

// The run-time error for a result of the module.
PropError ErrorFor(LONG number);

}  // namespace kvhost::detail

namespace kvhost {

// The host's access to the private parts of the API objects.
struct ControlAccess {
    static std::vector<EventHandler>& Handlers(Control& c) { return c.handlers_; }
    static void SetHandle(Control& c, HCTL h) { c.handle_ = h; }
    static Control* Make(Form* form, const std::string& name) {
        auto* c = new Control;
        c->form_ = form;
        c->name_ = name;
        return c;
    }
};
struct FormAccess {
    static Form* Make() { return new Form; }
    static void SetWindow(Form& f, HWND w, const std::string& caption) {
        f.window_ = w;
        f.caption_ = caption;
    }
    static std::vector<std::unique_ptr<Control>>& Controls(Form& f) { return f.controls_; }
};

}  // namespace kvhost
