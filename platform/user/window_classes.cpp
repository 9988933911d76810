// Registered window classes, looked up by name without regard to case.
#include <strings.h>

#include <vector>

#include "user_state.h"

namespace kv16::user {
namespace {
std::vector<std::shared_ptr<WindowClass>>& Classes() {
    static auto& classes = *new std::vector<std::shared_ptr<WindowClass>>;  // never destroyed: a Stop at exit may still use it
    return classes;
}

std::vector<std::shared_ptr<WindowClass>>::iterator FindIt(const char* name) {
    auto& all = Classes();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (strcasecmp((*it)->name.c_str(), name) == 0) return it;
    return all.end();
}
}  // namespace

std::shared_ptr<const WindowClass> ClassPointer(const char* name) {
    if (!name) return nullptr;
    auto it = FindIt(name);
    return it == Classes().end() ? nullptr : *it;
}

const WindowClass* FindClass(const char* name) { return ClassPointer(name).get(); }

void ResetClasses() { Classes().clear(); }

}  // namespace kv16::user

using namespace kv16::user;

BOOL RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || FindClass(wc->lpszClassName)) return FALSE16;
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc->lpszClassName;
    cls->wc = *wc;
    cls->wc.lpszClassName = nullptr;  // the copy above owns the name
    cls->wc.lpszMenuName = nullptr;
    Classes().push_back(std::move(cls));
    return TRUE16;
}

// Windows of the class keep their copy alive until they are destroyed.
BOOL UnregisterClass(const char* className, HINSTANCE) {
    if (!className) return FALSE16;
    auto it = FindIt(className);
    if (it == Classes().end()) return FALSE16;
    Classes().erase(it);
    return TRUE16;
}
