// Global heap: 16-bit handles over native blocks, each block owning a run of
// consecutive selectors (one per 64 KB) so huge pointers can address it.
// Blocks never move natively; a far pointer stays valid until GlobalFree.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

#include "faults.h"
#include "global_heap.h"
#include "native_blocks.h"
#include "kv16/kernel.h"
#include "kv16/testing.h"

namespace kv16::kernel {
namespace {

// Fill of blocks allocated without GMEM_ZEROINIT, so code that wrongly
// relies on zeroed memory shows it.
constexpr BYTE kUninitialisedFill = 0xCD;

struct Heap {
    std::unordered_map<HGLOBAL, GlobalBlock> blocks;
    std::vector<GlobalBlock*> slots = std::vector<GlobalBlock*>(kSelectorSlots, nullptr);
    // Searches for free selectors and handles start after the last ones
    // handed out, so a freed block's far pointer stays dead for a while.
    unsigned slotCursor = 1;
    HGLOBAL handleCursor = 0;
    size_t liveUserBlocks = 0;
};

Heap* heap = nullptr;

// At exit the kernel frees its own blocks and forgets the rest: a block that
// its owner never freed is then unreachable native memory, which the leak
// checker reports with the stack of its GlobalAlloc. Frees that still come
// during exit find an empty heap.
void ForgetHeapAtExit() {
    for (auto& [handle, block] : heap->blocks)
        if (block.system) FreeNative(block.data, block.size);
    delete heap;
    heap = new Heap;
}

Heap& TheHeap() {
    if (!heap) {
        heap = new Heap;
        std::atexit(&ForgetHeapAtExit);
    }
    return *heap;
}

bool IsUsableSlot(const Heap& heap, unsigned slot) {
    return slot != 0 && slot != kCodeSlot && heap.slots[slot] == nullptr;
}

// First run of `count` free consecutive slots at or after the cursor,
// wrapping once; 0 when there is none.
unsigned FindFreeSlots(const Heap& heap, unsigned count) {
    for (unsigned pass = 0; pass < 2; ++pass) {
        unsigned start = pass == 0 ? heap.slotCursor : 1;
        unsigned end = pass == 0 ? kSelectorSlots : heap.slotCursor + count;
        if (end > kSelectorSlots) end = kSelectorSlots;
        unsigned run = 0;
        for (unsigned slot = start; slot < end; ++slot) {
            run = IsUsableSlot(heap, slot) ? run + 1 : 0;
            if (run == count) return slot + 1 - count;
        }
    }
    return 0;
}

HGLOBAL NextFreeHandle(Heap& heap) {
    for (unsigned tries = 0; tries < 0xFFFF; ++tries) {
        ++heap.handleCursor;
        if (heap.handleCursor == 0) heap.handleCursor = 1;
        if (!heap.blocks.contains(heap.handleCursor)) return heap.handleCursor;
    }
    return 0;
}

GlobalBlock* FindBlock(HGLOBAL h) {
    auto& blocks = TheHeap().blocks;
    auto it = blocks.find(h);
    return it == blocks.end() ? nullptr : &it->second;
}

// Enters a block whose native memory `native()` gives once its selectors and
// handle are settled; nullptr (with native() never called) when there are none.
template <typename Native>
GlobalBlock* PlaceBlock(UINT flags, DWORD bytes, bool system, Native&& native) {
    Heap& heap = TheHeap();
    if (bytes == 0) return nullptr;
    const unsigned slotCount = unsigned((uint64_t(bytes) + kPieceBytes - 1) / kPieceBytes);
    if (slotCount >= kSelectorSlots) return nullptr;
    const unsigned firstSlot = FindFreeSlots(heap, slotCount);
    if (firstSlot == 0) return nullptr;
    const HGLOBAL handle = NextFreeHandle(heap);
    if (handle == 0) return nullptr;
    BYTE* data = native();
    if (!data) return nullptr;

    GlobalBlock& block = heap.blocks[handle];
    block = GlobalBlock{handle, flags, bytes, data, firstSlot, slotCount, 0, system};
    for (unsigned i = 0; i < slotCount; ++i) heap.slots[firstSlot + i] = &block;
    heap.slotCursor = firstSlot + slotCount;
    if (heap.slotCursor >= kSelectorSlots) heap.slotCursor = 1;
    if (!system) ++heap.liveUserBlocks;
    return &block;
}

}  // namespace

GlobalBlock* AllocateBlock(UINT flags, DWORD bytes, bool system) {
    return PlaceBlock(flags, bytes, system,
                      [&] { return AllocateNative(bytes, (flags & GMEM_ZEROINIT) != 0, kUninitialisedFill); });
}

GlobalBlock* FindBlockBySlot(unsigned slot) {
    return slot < kSelectorSlots ? TheHeap().slots[slot] : nullptr;
}

}  // namespace kv16::kernel

using namespace kv16::kernel;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    if (AllocationMustFail()) return 0;
    GlobalBlock* block = AllocateBlock(flags, bytes, false);
    return block ? block->handle : 0;
}

BlockRoom ReserveBlockRoom(DWORD bytes) {
    bytes = std::min<DWORD>(bytes, kLargestBlockBytes);
    size_t reused = 0;
    BYTE* data = MapRoom(bytes, &reused);
    return data ? BlockRoom{data, bytes, DWORD(reused)} : BlockRoom{};
}

void ReleaseBlockRoom(BlockRoom room) { UnmapRoom(static_cast<BYTE*>(room.data), room.bytes); }

void PrefaultBlockRoom(void* at, DWORD bytes) { PrefaultRoom(static_cast<BYTE*>(at), bytes); }

void PreferSmallPagesInRoom(void* at, DWORD bytes) { PreferSmallPages(static_cast<BYTE*>(at), bytes); }

HGLOBAL GlobalAllocFromRoom(UINT flags, DWORD bytes, BlockRoom room) {
    auto* data = static_cast<BYTE*>(room.data);
    if (!data || bytes > room.bytes || AllocationMustFail()) {
        ReleaseBlockRoom(room);
        return 0;
    }
    bool adopted = false;
    GlobalBlock* block = PlaceBlock(flags, bytes, false, [&] {
        adopted = true;
        return AdoptRoom(data, room.bytes, bytes);
    });
    if (!adopted) ReleaseBlockRoom(room);
    return block ? block->handle : 0;
}

FARPTR GlobalLock(HGLOBAL h) {
    GlobalBlock* block = FindBlock(h);
    if (!block) return 0;
    ++block->lockCount;
    return MAKEFARPTR(SelectorOfSlot(block->firstSlot), 0);
}

BOOL GlobalUnlock(HGLOBAL h) {
    GlobalBlock* block = FindBlock(h);
    if (!block || block->lockCount == 0) return FALSE16;
    --block->lockCount;
    return block->lockCount != 0 ? TRUE16 : FALSE16;
}

// Frees even a locked block, as the platform does; far pointers into it stop
// resolving at once.
HGLOBAL GlobalFree(HGLOBAL h) {
    Heap& heap = TheHeap();
    GlobalBlock* block = FindBlock(h);
    if (!block || block->system) return h;
    for (unsigned i = 0; i < block->slotCount; ++i) heap.slots[block->firstSlot + i] = nullptr;
    FreeNativeKeepingPages(block->data, block->size);
    heap.blocks.erase(h);
    --heap.liveUserBlocks;
    return 0;
}

DWORD GlobalSize(HGLOBAL h) {
    const GlobalBlock* block = FindBlock(h);
    return block ? block->size : 0;
}

UINT GlobalLockCount(HGLOBAL h) {
    const GlobalBlock* block = FindBlock(h);
    return block ? block->lockCount : 0;
}

size_t GlobalLiveBlocks() { return TheHeap().liveUserBlocks; }
