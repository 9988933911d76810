// The maker's run-time library substitute: the design-time help call.
// It opens nothing by itself; it records every call so that a front end
// can show it and a test can read it.
#pragma once
#include <string>
#include <vector>
#include "kv16/types.h"

extern "C" __attribute__((visibility("default"))) void KVCALLQDXHELP(WORD request, DWORD classKey,
                                                                      FARPTR helpFile);

struct HelpCall {
    WORD request;
    DWORD classKey;
    std::string file;
};
__attribute__((visibility("default"))) const std::vector<HelpCall>& RecordedHelpCalls();
__attribute__((visibility("default"))) void ClearRecordedHelpCalls();
using HelpCallHook = void (*)(const HelpCall& call, void* user);
__attribute__((visibility("default"))) void SetHelpCallHook(HelpCallHook hook, void* user);
