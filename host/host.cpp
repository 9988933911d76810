#include <cctype>
#include <cstdlib>
#include <cstring>

#include "class_reader.h"
#include "events.h"
#include "forms_internal.h"
#include "host_state.h"
#include "host_strings.h"
#include "kv16/gdi.h"
#include "kv16/user.h"
#include "properties.h"
#include "records.h"
#include "service_entry.h"
#include "standard_names.h"

namespace kvhost::detail {

// Never destroyed: a program may return from main without Host::Stop, and
// the forms must not be torn down after the records and the platform have
// gone (static destruction order across files is not ours to choose).
HostState& State() {
    static HostState& state = *new HostState;
    return state;
}

ControlState* FindControl(HCTL control) {
    auto it = State().controls.find(control);
    return it == State().controls.end() ? nullptr : &it->second;
}

WORD CurrentHostMode() { return State().config.designMode ? HOST_MODE_DESIGN : HOST_MODE_RUN; }

LONG SendControl(HCTL control, UINT msg, WPARAM wParam, LONG lParam) {
    if (msg == VBM_GETPROPERTY || msg == VBM_CHECKPROPERTY || msg == VBM_SETPROPERTY) StressPoint();
    const ControlState* c = FindControl(control);
    if (!c || !State().module.controlProc) return 0;
    return State().module.controlProc(control, c->window, msg, wParam, lParam);
}

namespace {

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace
}  // namespace kvhost::detail

namespace kvhost {

using namespace detail;

bool PropertyInfo::Saved() const {
    if (!standard) return (flags & PF_fSaveData) != 0;
    const StandardPropertyInfo* s = StandardPropertyByCode(standardCode);
    return s && s->saved;
}

const PropertyInfo* ClassInfo::FindProperty(std::string_view name) const {
    for (const PropertyInfo& p : properties)
        if (SameName(p.name, name)) return &p;
    return nullptr;
}

const EventInfo* ClassInfo::FindEvent(std::string_view name) const {
    for (const EventInfo& e : events)
        if (SameName(e.name, name)) return &e;
    return nullptr;
}

Host::Host() = default;
Host::~Host() = default;

Host& Host::Instance() {
    static Host host;
    return host;
}

namespace {
// A program may end without Stop; the forms, the module's session and the
// strings then go at exit, before the platform's heap is checked. Exit
// handlers run last registered first, so this one is registered once the
// platform's tables that Stop uses exist (the desktop's, the module's, the
// window classes): it runs before they are destroyed. The GDI's table,
// which reports the objects nobody deleted when it goes, is made first.
void StopAtExit() {
    GetStockObject(SYSTEM_FONT);
    static const bool registered = std::atexit([] { Host::Instance().Stop(); }) == 0;
    (void)registered;
}
}  // namespace

bool Host::Start(const HostConfig& config, std::string* error) {
    if (Running()) Stop();
    HostState& s = State();
    s.config = config;
    const char* env = std::getenv("KVFD_HOST_RELOCATE");
    SetStress(config.relocate || (env && std::strcmp(env, "1") == 0));
    InitDesktop(config.screenWidth, config.screenHeight);
    const std::string path = config.modulePath.empty() ? DefaultModulePath() : config.modulePath;
    if (!LoadModule(path, &s.module, error)) return false;
    if (!InstallServiceEntry()) return Fail(error, "cannot install the host's service entry");
    std::vector<FARPTR> classes;
    if (!ReadModelInfo(s.module.getModelInfo(config.hostVersion), &s.classInfo.infoVersion, &classes, error))
        return false;
    s.running = true;  // registration calls back into the host
    if (!s.module.initCC(config.hostVersion, config.designMode ? FALSE16 : TRUE16) || !s.classRegistered) {
        s.running = false;
        return Fail(error, "the module did not register its class");
    }
    StopAtExit();
    return true;
}

void Host::Stop() {
    HostState& s = State();
    if (!s.running) return;
    s.forms.clear();
    if (s.module.termCC) s.module.termCC();
    UnregisterControlClass();
    FreeAllStrings();
    s.errorTexts.clear();
    s.eventObserver = nullptr;
    RemoveServiceEntry();
    s.running = false;
}

bool Host::Running() const { return State().running; }
const HostConfig& Host::Config() const { return State().config; }
bool Host::DesignMode() const { return State().config.designMode; }
const ClassInfo& Host::Class() const { return State().classInfo; }
const std::vector<std::unique_ptr<Form>>& Host::Forms() const { return State().forms; }
bool Host::Pump() { return PumpMessages(); }
void Host::SetEventObserver(EventHandler observer) { State().eventObserver = std::move(observer); }

// ---- Control ----------------------------------------------------------------

Control::~Control() = default;

HWND Control::Window() const {
    const ControlState* c = FindControl(handle_);
    return c ? c->window : 0;
}

const PropertyInfo* Control::Property(std::string_view name) const { return ResolveProperty(name); }

std::string NoPropertyText(std::string_view name) {
    const PropertyInfo* p = State().classInfo.FindProperty(name);
    if (p && p->RunTimeOnly() && State().config.designMode)
        return std::string(name) + " is available at run time only";
    return "unknown property " + std::string(name);
}

namespace {
PropError Unknown(std::string_view name) { return {kUnknownProperty, NoPropertyText(name)}; }
}  // namespace

PropError Control::Set(std::string_view property, const Value& value) {
    if (EventStackExhausted()) return ErrorFor(ERR_OUT_OF_STACK_SPACE);
    const PropertyInfo* p = ResolveProperty(property);
    if (!p) return Unknown(property);
    return SetProperty(handle_, *p, value);
}

PropError Control::Get(std::string_view property, Value* out) {
    if (EventStackExhausted()) return ErrorFor(ERR_OUT_OF_STACK_SPACE);
    const PropertyInfo* p = ResolveProperty(property);
    if (!p) return Unknown(property);
    return GetProperty(handle_, *p, out);
}

PropError Control::SetIndex(int index, const Value& value) {
    if (EventStackExhausted()) return ErrorFor(ERR_OUT_OF_STACK_SPACE);
    const PropertyInfo* p = PropertyAt(index);
    if (!p) return Unknown(SlotName(index));
    return SetProperty(handle_, *p, value);
}

PropError Control::GetIndex(int index, Value* out) {
    if (EventStackExhausted()) return ErrorFor(ERR_OUT_OF_STACK_SPACE);
    const PropertyInfo* p = PropertyAt(index);
    if (!p) return Unknown(SlotName(index));
    return GetProperty(handle_, *p, out);
}

void Control::OnEvent(EventHandler handler) { handlers_.push_back(std::move(handler)); }

PropError Control::Destroy() {
    if (!Alive()) return {};
    // The control is inside the call that raised the event and would find
    // its record gone on return.
    if (const ControlState* c = FindControl(handle_); c && c->eventDepth > 0) return ErrorFor(ERR_CANNOT_UNLOAD_HERE);
    DestroyControl(*this);
    return {};
}

std::vector<uint8_t> Control::RecordBytes() const {
    const BYTE* record = RecordNative(handle_);
    if (!record) return {};
    return std::vector<uint8_t>(record, record + RecordSize(handle_));
}

}  // namespace kvhost
