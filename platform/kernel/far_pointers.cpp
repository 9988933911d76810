// Resolution of selector:offset values to native memory and huge-pointer
// arithmetic across the 64 KB pieces of a block.
#include "global_heap.h"
#include "kv16/kernel.h"

using namespace kv16::kernel;

void* FarToNative(FARPTR p) {
    const WORD selector = SELECTOROF(p);
    if (!IsSelectorShape(selector)) return nullptr;
    const unsigned slot = SlotOfSelector(selector);
    GlobalBlock* block = FindBlockBySlot(slot);
    if (!block) return nullptr;
    const uint64_t offset = uint64_t(slot - block->firstSlot) * kPieceBytes + OFFSETOF(p);
    if (offset >= block->size) return nullptr;
    return block->data + offset;
}

FARPTR FarAdd(FARPTR p, DWORD bytes) {
    const uint64_t linear = uint64_t(OFFSETOF(p)) + bytes;
    const WORD selector = WORD(SELECTOROF(p) + (linear / kPieceBytes) * AHINCR);
    return MAKEFARPTR(selector, WORD(linear % kPieceBytes));
}
