/*
 * Creates and destroys forms and controls and routes their window messages. RegisterControlClass
 * must have filled in the class information before controls are made, since record size, styles
 * and class name come from it. CreateControlOn then makes the record, lets the control initialize,
 * applies saved values and creates the window last. The host state's `windows` map leads from a
 * window to its control handle, and ControlWindowProc uses it to call the module's control
 * procedure. Destruction takes the window away first and the record after it.
 */
#include <cstring>
#include <map>

#include "class_reader.h"
#include "forms_internal.h"
#include "host_strings.h"
#include "kv16/gdi.h"
#include "kv16/screen.h"
#include "kv16/user.h"
#include "properties.h"
#include "records.h"
#include "standard_names.h"

namespace kvhost::detail {
namespace {

constexpr const char* kFormClass = "KvFdForm";
// A form's BackColor and ForeColor: the system's button face and window text.
constexpr int kFormBackColor = COLOR_BTNFACE, kFormForeColor = COLOR_WINDOWTEXT;

// The control of each form that had the focus last: a form that becomes
// active again gives it back (after a dialog or another window took it).
std::map<HWND, HWND>& LastFocus() {
    // Allocated once and never freed, so windows that go away during program exit can still reach
    // the map.
    static std::map<HWND, HWND>& last = *new std::map<HWND, HWND>;
    return last;
}

// A control that asks for the colours around it gets the form's, so what it
// leaves unpainted (a rounded frame's corners) looks like the form.
LRESULT FormCtlColor(HDC hdc) {
    SetTextColor(hdc, GetSysColor(kFormForeColor));
    SetBkColor(hdc, GetSysColor(kFormBackColor));
    return LRESULT(GetSysColorBrush(kFormBackColor));
}

LRESULT FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CTLCOLOR) return FormCtlColor(HDC(wParam));
    // Default handling comes first, so that the focus given back below has the last word over any
    // focus set there.
    const LRESULT result = DefWindowProc(hwnd, msg, wParam, lParam);
    if (msg == WM_ACTIVATE && wParam != WA_INACTIVE) {
        auto it = LastFocus().find(hwnd);
        if (it != LastFocus().end() && IsWindow(it->second) && GetFocus() != it->second) SetFocus(it->second);
    }
    // Without this, a later window that got the same handle would inherit the entry.
    if (msg == WM_NCDESTROY) LastFocus().erase(hwnd);
    return result;
}

// Every control window message goes to the control procedure with its handle.
LRESULT ControlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HostState& s = State();
    HCTL control = 0;
    // The map is asked before `beingCreated`, so messages to existing controls still reach their
    // own control while another one is being created.
    if (auto it = s.windows.find(hwnd); it != s.windows.end()) {
        control = it->second;
    } else if (s.beingCreated) {
        // WM_NCCREATE comes before CreateWindow has told us the handle.
        control = s.beingCreated;
        // Binding the window on its first message lets the control procedure see the creation
        // messages, which arrive before CreateWindow returns.
        s.windows[hwnd] = control;
        if (ControlState* c = FindControl(control)) c->window = hwnd;
    }
    if (!control || !s.module.controlProc) return DefWindowProc(hwnd, msg, wParam, lParam);
    if (msg == WM_SETFOCUS) LastFocus()[GetParent(hwnd)] = hwnd;
    const LRESULT result = s.module.controlProc(control, hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        // Only an entry that names this window is removed; another control of the form may have
        // had the focus since.
        if (auto it = LastFocus().find(GetParent(hwnd)); it != LastFocus().end() && it->second == hwnd)
            LastFocus().erase(it);
        // Unmapped only after the control procedure has handled WM_NCDESTROY, its last message.
        // The control is looked up afresh, and its window field is cleared only if it still names
        // this window.
        s.windows.erase(hwnd);
        if (ControlState* c = FindControl(control); c && c->window == hwnd) c->window = 0;
    }
    return result;
}

void EnsureFormClass() {
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &FormProc;
    // A class brush given as a system colour is the colour's index plus one, so that index 0 does
    // not read as "no brush".
    wc.hbrBackground = HBRUSH(kFormBackColor + 1);
    wc.lpszClassName = kFormClass;
    RegisterClass(&wc);  // fails harmlessly when it exists
}

bool CreateControlWindow(ControlState& c) {
    HostState& s = State();
    const DWORD style = s.classInfo.windowStyle | (StandardInt(c, SP_Visible) ? WS_VISIBLE : 0);
    // Set only around the CreateWindow call; ControlWindowProc uses it to tell whose window is
    // sending its first messages.
    s.beingCreated = c.handle;
    const HWND hwnd = CreateWindow(s.classInfo.className.c_str(), StandardText(c, SP_Caption).c_str(), style,
                                   int16_t(StandardInt(c, SP_Left)), int16_t(StandardInt(c, SP_Top)),
                                   int16_t(StandardInt(c, SP_Width)), int16_t(StandardInt(c, SP_Height)),
                                   c.form->Window(), HMENU(LOWORD(c.handle)), s.moduleInstance, nullptr);
    s.beingCreated = 0;
    if (!hwnd) return false;
    c.window = hwnd;
    s.windows[hwnd] = c.handle;
    return true;
}

// The window rectangle is 16-bit, and a size below zero is refused as Width
// and Height refuse it.
PropError RectError(int x, int y, int w, int h) {
    // Range comes before sign: a width of -1 is an invalid property value, but -40000 does not fit
    // 16 bits and is an overflow.
    if (!FitsInt16(x) || !FitsInt16(y) || !FitsInt16(w) || !FitsInt16(h)) return ErrorFor(ERR_OVERFLOW);
    if (w < 0 || h < 0) return ErrorFor(ERR_INVALID_PROPERTY_VALUE);
    return {};
}

// What a new window gets after creation: its font and enabled state.
void ConfigureWindow(ControlState& c) {
    ApplyFont(c);
    if (!StandardInt(c, SP_Enabled)) EnableWindow(c.window, FALSE16);
}

void DestroyControlWindow(ControlState& c) {
    if (!c.window) return;
    // Kept in a local because WM_NCDESTROY clears c.window while DestroyWindow is still running.
    const HWND hwnd = c.window;
    DestroyWindow(hwnd);
    State().windows.erase(hwnd);
    c.window = 0;
}

}  // namespace

bool RegisterControlClass(HINSTANCE instance, FARPTR classRecord) {
    HostState& s = State();
    ClassInfo info;
    std::string error;
    if (!ReadClassRecord(classRecord, &info, &error)) return false;
    // The class record does not hold this version, so it is carried over from the information
    // being replaced.
    info.infoVersion = s.classInfo.infoVersion;
    WNDCLASS wc{};
    wc.style = info.classStyle;
    wc.lpfnWndProc = &ControlWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = nullptr;
    s.classInfo = std::move(info);
    // Taken after the move, so that the pointer refers to the string that lives on in the host
    // state and not to the local one.
    wc.lpszClassName = s.classInfo.className.c_str();
    // Removes an earlier registration of the same name, which would make RegisterClass fail.
    UnregisterClass(wc.lpszClassName, instance);
    if (!RegisterClass(&wc)) return false;
    s.moduleInstance = instance;
    s.classRegistered = true;
    return true;
}

void UnregisterControlClass() {
    HostState& s = State();
    if (s.classRegistered) UnregisterClass(s.classInfo.className.c_str(), s.moduleInstance);
    s.classRegistered = false;
}

// Replaces only the window: the record and the standard values stay, and the new window is created
// from those values. VBM_INITIALIZE and VBM_CREATED are not sent again. A control without a window
// is left alone.
void RecreateControlWindow(HCTL control) {
    ControlState* c = FindControl(control);
    if (!c || !c->window) return;
    DestroyControlWindow(*c);
    // Destroying the window runs the control procedure, so the control is looked up again before
    // use.
    c = FindControl(control);
    if (c && CreateControlWindow(*c)) ConfigureWindow(*c);
}

void DestroyControl(Control& control) {
    HostState& s = State();
    const HCTL handle = control.Handle();
    if (ControlState* c = FindControl(handle)) {
        // The window goes first, because its closing messages still run the control procedure,
        // which may need the record and the strings.
        DestroyControlWindow(*c);
        FreeStoredStrings(handle);
        DeleteFonts(*c);
    }
    FreeRecord(handle);
    s.controls.erase(handle);
    // The Control object stays in its form's list with handle 0, so a pointer the program holds
    // remains valid until the form goes.
    ControlAccess::SetHandle(control, 0);
}

}  // namespace kvhost::detail

namespace kvhost {

using namespace detail;

Form* Host::CreateForm(int clientWidth, int clientHeight, const std::string& caption) {
    HostState& s = State();
    if (!s.running || clientWidth < 1 || clientHeight < 1 || !FitsInt16(clientWidth) || !FitsInt16(clientHeight))
        return nullptr;
    EnsureFormClass();
    // Made first at a size that surely holds its frame and caption: a window
    // smaller than those has an empty client area that tells nothing of them.
    constexpr int16_t kMeasuringSize = 256;
    const HWND hwnd = CreateWindow(kFormClass, caption.c_str(), WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN | WS_VISIBLE,
                                   0, 0, kMeasuringSize, kMeasuringSize, 0, 0, 0, nullptr);
    if (!hwnd) return nullptr;
    // Grow the window by its frame so the client area has the asked size.
    RECT window, client;
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    // If the 256-wide window has a client area of 250, the frame takes 6, and a form asked for at
    // 640 is made 646 wide.
    const int frameW = (window.right - window.left) - (client.right - client.left);
    const int frameH = (window.bottom - window.top) - (client.bottom - client.top);
    // The size with its frame must fit 16 bits too: a client width of 32765 passes the first test,
    // but with a frame of 6 it is 32771 and is refused.
    if (!FitsInt16(clientWidth + frameW) || !FitsInt16(clientHeight + frameH)) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    MoveWindow(hwnd, 0, 0, int16_t(clientWidth + frameW), int16_t(clientHeight + frameH), TRUE16);
    Form* form = FormAccess::Make();
    FormAccess::SetWindow(*form, hwnd, caption);
    // From here the host owns the form; the caller's pointer is good until DestroyForm or until
    // the host drops its list.
    s.forms.emplace_back(form);
    return form;
}

void Host::DestroyForm(Form* form) {
    auto& forms = State().forms;
    // Only addresses are compared, so a null or unknown pointer is ignored without being
    // dereferenced.
    for (auto it = forms.begin(); it != forms.end(); ++it)
        if (it->get() == form) {
            forms.erase(it);  // the destructor destroys its controls and window
            return;
        }
}

Form::~Form() {
    // Controls go before the form's window. Destroying the window first would take the child
    // windows with it while their records, strings and fonts were still held.
    for (auto& c : controls_)
        if (c->Alive()) DestroyControl(*c);
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
}

Control* Form::CreateControl(const std::string& name, int x, int y, int w, int h,
                             const std::vector<std::pair<std::string, Value>>& saved, PropError* err) {
    size_t failedSaved = 0;
    return CreateControlOn(*this, name, x, y, w, h, saved, err, &failedSaved);
}

namespace detail {

// Returns null only for a bad rectangle or when no record can be had. Any later error still
// returns the control, so a caller must look at `err` as well. The first error is the one
// reported, and the remaining saved values are applied all the same. `failedSaved` is the index of
// the value behind that error, or saved.size() when it was none of them.
Control* CreateControlOn(Form& form, const std::string& name, int x, int y, int w, int h,
                         const std::vector<std::pair<std::string, Value>>& saved, PropError* err,
                         size_t* failedSaved) {
    *failedSaved = saved.size();
    if (const PropError badRect = RectError(x, y, w, h); !badRect.Ok()) {
        if (err) *err = badRect;
        return nullptr;
    }
    HostState& s = State();
    PropError firstError;
    auto note = [&](const PropError& e) {
        if (!e.Ok() && firstError.Ok()) firstError = e;
    };
    const HCTL handle = NewRecord(s.classInfo.recordSize);
    if (!handle) {
        if (err) *err = ErrorFor(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    auto& controls = FormAccess::Controls(form);
    Control* control = ControlAccess::Make(&form, name);
    controls.emplace_back(control);
    ControlAccess::SetHandle(*control, handle);
    ControlState& state = s.controls[handle];
    state.handle = handle;
    state.api = control;
    state.form = &form;
    // The control is already in the list, so the third one made gets 2. Destroyed controls still
    // count.
    InitStandardValues(state, name, x, y, w, h, int(controls.size()) - 1);

    // Sent before the saved values, so that they override whatever the control sets up here; no
    // window exists yet.
    SendControl(handle, VBM_INITIALIZE, 0, 0);
    for (size_t i = 0; i < saved.size(); ++i) {
        const auto& [property, value] = saved[i];
        const PropertyInfo* p = ResolveSavedProperty(property);
        const PropError e = p ? SetProperty(handle, *p, value) : PropError{kUnknownProperty, NoPropertyText(property)};
        // Must precede note(), which fills firstError; after it the test could never hold. With
        // failures at 1 and 4, the index stays 1.
        if (!e.Ok() && firstError.Ok()) *failedSaved = i;
        note(e);
    }
    ControlState* c = FindControl(handle);
    // Created after the saved values, so that position, size, caption and visibility are right
    // from the start.
    if (!CreateControlWindow(*c)) {
        note(ErrorFor(ERR_OUT_OF_MEMORY));
    } else {
        // The control's answer is an error number, and 0 means success.
        note(ErrorFor(SendControl(handle, VBM_CREATED, 0, 0)));
        // The control procedure may have destroyed the control or its window during VBM_CREATED,
        // so both are checked again.
        if ((c = FindControl(handle)) && c->window) ConfigureWindow(*c);
    }
    if (err) *err = firstError;
    return control;
}

}  // namespace detail

// Destroyed controls are passed over, so their names can be used again.
Control* Form::Find(std::string_view name) const {
    for (const auto& c : controls_)
        if (c->Alive() && c->Name() == name) return c.get();
    return nullptr;
}

std::vector<Control*> Form::Controls() const {
    std::vector<Control*> out;
    for (const auto& c : controls_)
        if (c->Alive()) out.push_back(c.get());
    return out;
}

bool Form::WritePng(const std::string& path, std::string* error) const {
    // Handles waiting messages first, so that pending paints are in the picture.
    PumpMessages();
    return WriteClientPng(window_, path, error);
}

}  // namespace kvhost
