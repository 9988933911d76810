#include "records.h"

#include <cstring>
#include <map>

#include "kv16/kernel.h"
#include "kvhost/testing.h"

namespace kvhost::detail {
namespace {

struct RecordBlock {
    HGLOBAL block = 0;
    FARPTR far = 0;
    WORD size = 0;
};

struct Records {
    std::map<HCTL, RecordBlock> blocks;
    WORD nextSerial = 1;
    bool stress = false;
    size_t relocations = 0;
    testing::RelocationObserver observer;
};

Records& All() {
    static Records& records = *new Records;  // outlives every form (see State)
    return records;
}

// Handles carry a fixed high word so that the module's "high word of the
// control handle" argument is never 0.
constexpr WORD kHandleHighWord = 0x4B56;

bool Allocate(WORD size, RecordBlock* out) {
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!h) return false;
    out->block = h;
    out->far = GlobalLock(h);
    out->size = size;
    return true;
}

void Release(const RecordBlock& r) {
    GlobalUnlock(r.block);
    GlobalFree(r.block);
}

// Moves one record: copy to a new block, poison the old one, then free it,
// so a native pointer kept across the move reads poison or freed memory.
void Move(HCTL control, RecordBlock& r) {
    RecordBlock moved;
    if (!Allocate(r.size, &moved)) return;  // no memory: it stays where it is
    BYTE* from = static_cast<BYTE*>(FarToNative(r.far));
    std::memcpy(FarToNative(moved.far), from, r.size);
    std::memset(from, testing::kRecordPoison, r.size);
    if (All().observer) All().observer(control, from, r.size);
    Release(r);
    r = moved;
    ++All().relocations;
}

}  // namespace

HCTL NewRecord(WORD size) {
    StressPoint();
    Records& all = All();
    RecordBlock r;
    if (!Allocate(size, &r)) return 0;
    while (all.blocks.contains(MAKELONG(all.nextSerial, kHandleHighWord)) || all.nextSerial == 0) ++all.nextSerial;
    const HCTL control = MAKELONG(all.nextSerial++, kHandleHighWord);
    all.blocks[control] = r;
    return control;
}

void FreeRecord(HCTL control) {
    auto it = All().blocks.find(control);
    if (it == All().blocks.end()) return;
    Release(it->second);
    All().blocks.erase(it);
}

FARPTR RecordFar(HCTL control) {
    auto it = All().blocks.find(control);
    return it == All().blocks.end() ? 0 : it->second.far;
}

BYTE* RecordNative(HCTL control) { return static_cast<BYTE*>(FarToNative(RecordFar(control))); }

WORD RecordSize(HCTL control) {
    auto it = All().blocks.find(control);
    return it == All().blocks.end() ? 0 : it->second.size;
}

void StressPoint() {
    if (!All().stress) return;
    for (auto& [control, r] : All().blocks) Move(control, r);
}

HGLOBAL HostAlloc(DWORD bytes) {
    StressPoint();
    return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
}

void SetStress(bool on) { All().stress = on; }
bool StressOn() { return All().stress; }

}  // namespace kvhost::detail

namespace kvhost::testing {
void SetRelocationObserver(RelocationObserver observer) { detail::All().observer = std::move(observer); }
void SetRelocationStress(bool on) { detail::SetStress(on); }
size_t RelocationCount() { return detail::All().relocations; }
}  // namespace kvhost::testing
