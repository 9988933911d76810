// Module instances, the task's stack segment and the far addresses of code.
#include <cctype>
#include <map>
#include <string>

#include "global_heap.h"
#include "kv16/kernel.h"

using namespace kv16::kernel;

namespace {

constexpr DWORD kStackSegmentBytes = 0x400;
constexpr WORD kFarProcStep = 0x10;
constexpr WORD kCodeSelector = SelectorOfSlot(kCodeSlot);
static_assert(kCodeSelector == 0x0017);

// Module names compare without regard to case, as the loader does.
std::string ModuleKey(const char* name) {
    std::string key(name);
    for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

struct FarProcTable {
    std::map<WORD, FARPROC> byOffset;
    std::map<FARPROC, WORD> byFunction;
};

FarProcTable& FarProcs() {
    static FarProcTable& table = *new FarProcTable;  // never destroyed: a Stop at exit may still use it
    return table;
}

WORD NextFreeProcOffset(const FarProcTable& table) {
    for (unsigned offset = kFarProcStep; offset <= 0xFFFF; offset += kFarProcStep)
        if (!table.byOffset.contains(WORD(offset))) return WORD(offset);
    return 0;
}

}  // namespace

HINSTANCE RegisterModuleInstance(const char* moduleName) {
    static std::map<std::string, HINSTANCE>& instances = *new std::map<std::string, HINSTANCE>;  // never destroyed: a Stop at exit may still use it
    if (!moduleName || !*moduleName) return 0;
    auto [it, added] = instances.try_emplace(ModuleKey(moduleName), HINSTANCE(0));
    if (added) it->second = HINSTANCE(0x0100 + instances.size() * 0x10);
    return it->second;
}

WORD TaskStackSelector() {
    static const GlobalBlock* stack = AllocateBlock(GMEM_FIXED | GMEM_ZEROINIT, kStackSegmentBytes, true);
    return stack ? SelectorOfSlot(stack->firstSlot) : 0;
}

// The same function keeps its far value; a wanted offset already taken by
// another function fails (0).
FARPTR RegisterFarProc(FARPROC fn, WORD wantedOffset) {
    if (!fn) return 0;
    FarProcTable& table = FarProcs();
    if (auto known = table.byFunction.find(fn); known != table.byFunction.end())
        return MAKEFARPTR(kCodeSelector, known->second);
    const WORD offset = wantedOffset != 0 ? wantedOffset : NextFreeProcOffset(table);
    if (offset == 0 || table.byOffset.contains(offset)) return 0;
    table.byOffset[offset] = fn;
    table.byFunction[fn] = offset;
    return MAKEFARPTR(kCodeSelector, offset);
}

FARPROC ResolveFarProc(FARPTR p) {
    if (SELECTOROF(p) != kCodeSelector) return nullptr;
    const FarProcTable& table = FarProcs();
    auto it = table.byOffset.find(OFFSETOF(p));
    return it == table.byOffset.end() ? nullptr : it->second;
}
