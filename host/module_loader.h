// Loading the control module and finding its seven exports.
#pragma once
#include <string>

#include "kv16/types.h"
#include "kv16/vbapi.h"

namespace kvhost::detail {

struct ModuleExports {
    void* handle = nullptr;
    FARPTR (*getModelInfo)(WORD hostVersion) = nullptr;
    BOOL (*initCC)(WORD hostVersion, BOOL runTime) = nullptr;
    void (*termCC)() = nullptr;
    ControlProc controlProc = nullptr;
    void (*version)(FARPTR, FARPTR, FARPTR, FARPTR) = nullptr;
    BOOL (*versionOk)(INT16, INT16, INT16, INT16) = nullptr;
    WORD (*exportedStub)() = nullptr;
};

// KVFDVW.so in the folder of the library holding the host.
std::string DefaultModulePath();
// Loads once per path and keeps the module for the life of the process.
bool LoadModule(const std::string& path, ModuleExports* out, std::string* error);

}  // namespace kvhost::detail
