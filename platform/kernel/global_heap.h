// Kernel-private view of the global heap: blocks, the selector table and the
// allocation path that the kernel itself uses (no fault injection).
#pragma once
#include <cstddef>
#include <cstdint>

#include "kv16/types.h"

namespace kv16::kernel {

// Selectors are slot * 8 + 7 (table indicator and privilege bits set), so
// there are 8192 slots of 64 KB each; slot 0 stays unused.
constexpr unsigned kSelectorSlots = 0x10000 / 8;
constexpr unsigned kPieceBytes = 0x10000;
// Code far procedures live in a selector of their own, never handed to data.
constexpr unsigned kCodeSlot = 2;

// The largest block there can be: every slot but 0 and the code slot's
// run up to it.
constexpr DWORD kLargestBlockBytes = DWORD(kSelectorSlots - 1 - kCodeSlot) * kPieceBytes;

constexpr WORD SelectorOfSlot(unsigned slot) { return WORD(slot * 8 + 7); }
constexpr bool IsSelectorShape(WORD selector) { return selector != 0 && (selector & 7) == 7; }
constexpr unsigned SlotOfSelector(WORD selector) { return selector / 8; }
static_assert(SelectorOfSlot(kCodeSlot) == 0x0017);
static_assert(SelectorOfSlot(kSelectorSlots - 1) == 0xFFFF);
static_assert(SlotOfSelector(SelectorOfSlot(123)) == 123);

struct GlobalBlock {
    HGLOBAL handle = 0;
    UINT flags = 0;
    DWORD size = 0;
    BYTE* data = nullptr;
    unsigned firstSlot = 0;
    unsigned slotCount = 0;
    UINT lockCount = 0;
    bool system = false;  // the kernel's own blocks: not counted as live
};

// Allocates without consulting fault injection; nullptr when out of
// selectors or memory. `system` blocks are left out of GlobalLiveBlocks.
GlobalBlock* AllocateBlock(UINT flags, DWORD bytes, bool system);
GlobalBlock* FindBlockBySlot(unsigned slot);

}  // namespace kv16::kernel
