/*
 * Opens the control module with the dynamic loader and fills a table of typed function pointers
 * from its named exports. LoadModule calls dlopen only while its per-path map holds no handle,
 * then binds the exports one by one; the first missing one ends the attempt and leaves the
 * caller's table untouched. DefaultModulePath supplies a path beside the library that holds this
 * code.
 */
#include "module_loader.h"

#include <dlfcn.h>

#include <map>

namespace kvhost::detail {

std::string DefaultModulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&DefaultModulePath), &info) == 0 || !info.dli_fname) return "KVFDVW.so";
    std::string self = info.dli_fname;
    const size_t slash = self.rfind('/');
    // The slash stays in the prefix: /opt/a/host.so gives /opt/a/KVFDVW.so, and a bare file name
    // gives just KVFDVW.so.
    return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "KVFDVW.so";
}

namespace {

template <typename Fn>
bool Bind(void* handle, const char* name, Fn* out, std::string* error) {
    void* symbol = dlsym(handle, name);
    if (!symbol) {
        if (error) *error = std::string("module has no export ") + name;
        return false;
    }
    *out = reinterpret_cast<Fn>(symbol);
    return true;
}

}  // namespace

bool LoadModule(const std::string& path, ModuleExports* out, std::string* error) {
    // The module stays loaded: its data segment and far pointers live in
    // the platform's heap, which outlives any one host session.
    static auto& loaded = *new std::map<std::string, void*>;  // never destroyed: a Stop at exit may still use it
    // A new path gets a null entry here; if dlopen fails, that entry is erased again.
    void*& handle = loaded[path];
    if (!handle) handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) *error = std::string("cannot load module: ") + dlerror();
        loaded.erase(path);
        return false;
    }
    ModuleExports e;
    e.handle = handle;
    if (!Bind(handle, "VBGETMODELINFO", &e.getModelInfo, error) || !Bind(handle, "VBINITCC", &e.initCC, error) ||
        !Bind(handle, "VBTERMCC", &e.termCC, error) || !Bind(handle, "FDVWCTLPROC", &e.controlProc, error) ||
        !Bind(handle, "KVFILEDISPLAYVERSION", &e.version, error) ||
        !Bind(handle, "KVFILEDISPLAYVERSIONOK", &e.versionOk, error) ||
        !Bind(handle, "___EXPORTEDSTUB", &e.exportedStub, error))
        return false;
    *out = e;
    return true;
}

}  // namespace kvhost::detail
