/*
 * Keeps a process-wide list of help calls, each with its own copy of the file name, and hands each
 * new entry to the hook if one is set.
 */
#include "kvrun300.h"

#include <cstring>

#include "kv16/kernel.h"

namespace {
std::vector<HelpCall> g_calls;
HelpCallHook g_hook = nullptr;
void* g_hookUser = nullptr;
}  // namespace

extern "C" void KVCALLQDXHELP(WORD request, DWORD classKey, FARPTR helpFile) {
    const char* file = static_cast<const char*>(FarToNative(helpFile));
    HelpCall call{request, classKey, file ? std::string(file) : std::string()};
    g_calls.push_back(call);
    // Runs after the entry is stored and passes the local copy, so the hook may clear the list.
    if (g_hook) g_hook(call, g_hookUser);
}

const std::vector<HelpCall>& RecordedHelpCalls() { return g_calls; }
void ClearRecordedHelpCalls() { g_calls.clear(); }
void SetHelpCallHook(HelpCallHook hook, void* user) {
    g_hook = hook;
    g_hookUser = user;
}
