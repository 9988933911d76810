/*
 * Checks the 16-bit memory model on top of native memory: handles, the selector and offset pairs
 * they lock to, and the native addresses behind those. A test allocates through the fixture, which
 * keeps the handle and frees it at the end, then locks it and turns the far pointer into a native
 * one, which works only while the block lives. Further tests cover the task stack block, module
 * instances and far values of functions, and then rooms, memory reserved before its final size is
 * known and afterwards made into a block. Allocation faults count from the call that sets them.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "kv16/kernel.h"
#include "kv16/testing.h"
#include "kv16/user.h"

namespace {

// Frees what a test allocated, and turns fault injection off again.
class GlobalMemory : public ::testing::Test {
protected:
    void TearDown() override {
        FaultReset();
        for (HGLOBAL h : handles_) GlobalFree(h);
    }
    HGLOBAL Alloc(UINT flags, DWORD bytes) {
        HGLOBAL h = GlobalAlloc(flags, bytes);
        if (h) handles_.push_back(h);
        return h;
    }
    // The lock is not undone here, which the later free allows, and a dead or zero handle gives a
    // null pointer, because it locks to 0 and 0 resolves to nothing.
    BYTE* Lock(HGLOBAL h) { return static_cast<BYTE*>(FarToNative(GlobalLock(h))); }

private:
    std::vector<HGLOBAL> handles_;
};

bool AllBytesAre(const BYTE* p, size_t n, BYTE value) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != value) return false;
    return true;
}

TEST_F(GlobalMemory, ZeroInitFillsWithZeroAndOtherwiseWithAPattern) {
    struct Case {
        UINT flags;
        DWORD bytes;
        bool zeroed;
    } cases[] = {
        {GHND, 100, true},
        {GMEM_FIXED | GMEM_ZEROINIT, 70000, true},
        {GMEM_MOVEABLE, 100, false},
        {GMEM_FIXED, 70000, false},
        // Large blocks are mapped apart (and may get huge pages).
        {GHND, (DWORD(5) << 20) + 3, true},
        {GMEM_MOVEABLE, DWORD(4) << 20, false},
    };
    // 100 bytes fit one 64 KB piece, 70000 need two, and the 4 and 5 MB rows are the large blocks;
    // the odd three bytes show that GlobalSize is exact, not rounded.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " bytes " << c.bytes);
        HGLOBAL h = Alloc(c.flags, c.bytes);
        ASSERT_NE(h, 0);
        EXPECT_EQ(GlobalSize(h), c.bytes);
        BYTE* p = Lock(h);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u) << "reads into blocks want 64-byte alignment";
        EXPECT_EQ(AllBytesAre(p, c.bytes, 0), c.zeroed);
        if (!c.zeroed) {
            EXPECT_NE(p[0], 0);
        }
    }
}

// Memory given back and handed out again is zeroed again when asked.
TEST_F(GlobalMemory, ZeroInitHoldsForMemoryUsedBefore) {
    for (DWORD bytes : {DWORD(65534), DWORD(6) << 20}) {
        HGLOBAL used = GlobalAlloc(GHND, bytes);
        ASSERT_NE(used, 0);
        std::memset(Lock(used), 0x5A, bytes);
        GlobalFree(used);
        HGLOBAL fresh = Alloc(GHND, bytes);
        ASSERT_NE(fresh, 0);
        EXPECT_TRUE(AllBytesAre(Lock(fresh), bytes, 0)) << bytes;
    }
}

TEST_F(GlobalMemory, LockCountsNestAndUnlockReportsStillLocked) {
    HGLOBAL h = Alloc(GHND, 16);
    ASSERT_NE(h, 0);
    EXPECT_EQ(GlobalLockCount(h), 0);
    FARPTR first = GlobalLock(h);
    FARPTR second = GlobalLock(h);
    EXPECT_EQ(first, second);
    EXPECT_EQ(OFFSETOF(first), 0);
    EXPECT_EQ(GlobalLockCount(h), 2);
    EXPECT_NE(GlobalUnlock(h), 0);
    EXPECT_EQ(GlobalLockCount(h), 1);
    EXPECT_EQ(GlobalUnlock(h), 0);
    EXPECT_EQ(GlobalLockCount(h), 0);
    EXPECT_EQ(GlobalUnlock(h), 0);  // unlocking an unlocked block does not wrap
    EXPECT_EQ(GlobalLockCount(h), 0);
}

TEST_F(GlobalMemory, SelectorsHaveThePlatformShape) {
    HGLOBAL a = Alloc(GHND, 200000);
    HGLOBAL b = Alloc(GHND, 10);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    for (HGLOBAL h : {a, b}) {
        WORD selector = SELECTOROF(GlobalLock(h));
        EXPECT_NE(selector, 0);
        // The three low bits must be set, as in x86 selectors for ring 3 and the local descriptor
        // table, so the number that tells blocks apart lies above them.
        EXPECT_EQ(selector & 7, 7);
    }
    // Four 64 KB pieces of a: b cannot take any of them.
    WORD sa = SELECTOROF(GlobalLock(a)), sb = SELECTOROF(GlobalLock(b));
    // 200000 bytes are three full pieces of 65536 and 3392 more, so a owns four selectors, sa to
    // sa + 3 * AHINCR, and b must start below or after them.
    EXPECT_TRUE(sb < sa || sb >= sa + 4 * AHINCR);
}

TEST_F(GlobalMemory, HugeBlockIsOneArrayAcrossThe64KBoundary) {
    constexpr DWORD kSize = 200000;
    HGLOBAL h = Alloc(GHND, kSize);
    ASSERT_NE(h, 0);
    FARPTR p = GlobalLock(h);
    BYTE* base = static_cast<BYTE*>(FarToNative(p));
    ASSERT_NE(base, nullptr);

    // Offset 65535 is the last of the first piece; one more carries into the selector, which steps
    // by AHINCR while the offset returns to 0.
    FARPTR last = FarAdd(p, 65535), next = FarAdd(p, 65536);
    EXPECT_EQ(SELECTOROF(last), SELECTOROF(p));
    EXPECT_EQ(OFFSETOF(last), 0xFFFF);
    EXPECT_EQ(SELECTOROF(next), SELECTOROF(p) + AHINCR);
    EXPECT_EQ(OFFSETOF(next), 0);

    auto* lastByte = static_cast<BYTE*>(FarToNative(last));
    auto* nextByte = static_cast<BYTE*>(FarToNative(next));
    ASSERT_NE(lastByte, nullptr);
    ASSERT_NE(nextByte, nullptr);
    *lastByte = 0xA1;
    *nextByte = 0xB2;
    EXPECT_EQ(nextByte, lastByte + 1);
    EXPECT_EQ(base[65535], 0xA1);
    EXPECT_EQ(base[65536], 0xB2);

    auto* finalByte = static_cast<BYTE*>(FarToNative(FarAdd(p, kSize - 1)));
    EXPECT_EQ(finalByte, base + kSize - 1);
    // FarAdd from a pointer already inside the block, crossing two pieces.
    EXPECT_EQ(FarToNative(FarAdd(FarAdd(p, 70000), 70000)), base + 140000);
}

TEST_F(GlobalMemory, FarPointersOutsideLiveBlocksDoNotResolve) {
    HGLOBAL h = Alloc(GHND, 100);
    ASSERT_NE(h, 0);
    FARPTR p = GlobalLock(h);
    // The block has offsets 0 to 99, so 100 is the first that must not resolve. Taking 0x10000
    // from the far pointer lowers the selector by one, and its low bits are then 6 rather than 7.
    struct Case {
        const char* what;
        FARPTR far;
    } cases[] = {
        {"null", 0},
        {"null selector with offset", MAKEFARPTR(0, 10)},
        {"offset at the size", FarAdd(p, 100)},
        {"offset far beyond", FarAdd(p, 0xFFFF)},
        {"next piece of a small block", FarAdd(p, 65536)},
        {"selector of the wrong shape", p - 0x10000},
        {"code selector", MAKEFARPTR(0x0017, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(FarToNative(c.far), nullptr) << c.what;
    EXPECT_NE(FarToNative(FarAdd(p, 99)), nullptr);

    ASSERT_EQ(GlobalFree(h), 0);
    EXPECT_EQ(FarToNative(p), nullptr);
}

TEST_F(GlobalMemory, BadHandlesAreRefused) {
    HGLOBAL h = GlobalAlloc(GHND, 10);
    ASSERT_NE(h, 0);
    ASSERT_EQ(GlobalFree(h), 0);
    for (HGLOBAL bad : {HGLOBAL(0), h}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(GlobalLock(bad), 0u);
        EXPECT_EQ(GlobalUnlock(bad), 0);
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_EQ(GlobalLockCount(bad), 0);
        // GlobalFree returns 0 for success and the handle itself for refusal; for the zero handle
        // the two look the same.
        EXPECT_EQ(GlobalFree(bad), bad);
    }
}

TEST_F(GlobalMemory, FreeingALockedBlockFreesIt) {
    size_t before = GlobalLiveBlocks();
    HGLOBAL h = GlobalAlloc(GHND, 10);
    ASSERT_NE(h, 0);
    EXPECT_EQ(GlobalLiveBlocks(), before + 1);
    FARPTR p = GlobalLock(h);
    EXPECT_EQ(GlobalFree(h), 0);
    EXPECT_EQ(GlobalLiveBlocks(), before);
    EXPECT_EQ(FarToNative(p), nullptr);
}

TEST_F(GlobalMemory, ImpossibleSizesFail) {
    // 0x20000000 bytes are 512 MB, or 8192 pieces of 64 KB, as many as a selector's 13 index bits
    // can name, so such a block cannot fit.
    for (DWORD bytes : {DWORD(0), DWORD(0x20000000), DWORD(0xFFFFFFFF)}) {
        EXPECT_EQ(GlobalAlloc(GHND, bytes), 0) << bytes;
    }
}

TEST_F(GlobalMemory, ExhaustedSelectorSpaceFailsCleanlyAndRecovers) {
    // Zero-filled blocks map lazily, so filling the selector space is cheap.
    constexpr DWORD kBlock = 16u << 20;
    std::vector<HGLOBAL> taken;
    // A 16 MB block takes 256 selectors, so at most 32 fit in 8192. The limit of 64 only keeps the
    // loop finite, and reaching it fails the test below.
    for (int i = 0; i < 64; ++i) {
        HGLOBAL h = Alloc(GHND, kBlock);
        if (!h) break;
        taken.push_back(h);
    }
    ASSERT_GE(taken.size(), 20u);  // ~512 MB of selectors, minus what others hold
    ASSERT_LT(taken.size(), 64u);
    EXPECT_EQ(GlobalAlloc(GHND, kBlock), 0);
    ASSERT_EQ(GlobalFree(taken.back()), 0);
    HGLOBAL again = Alloc(GHND, kBlock);
    ASSERT_NE(again, 0);
    BYTE* p = static_cast<BYTE*>(FarToNative(FarAdd(GlobalLock(again), kBlock - 1)));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 0);
}

TEST_F(GlobalMemory, NthAllocationFails) {
    // The fault hits the second allocation only; with true in the next test it holds from the
    // second on, until 0 or FaultReset turns it off.
    FaultFailAllocation(2);
    EXPECT_NE(Alloc(GHND, 8), 0);
    EXPECT_EQ(Alloc(GHND, 8), 0);
    EXPECT_NE(Alloc(GHND, 8), 0);
    EXPECT_NE(Alloc(GHND, 8), 0);
}

TEST_F(GlobalMemory, EveryAllocationFromTheNthFails) {
    FaultFailAllocation(2, true);
    EXPECT_NE(Alloc(GHND, 8), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Alloc(GHND, 8), 0) << i;
    FaultFailAllocation(0);
    EXPECT_NE(Alloc(GHND, 8), 0);
}

TEST_F(GlobalMemory, FaultResetStopsAllocationFaults) {
    FaultFailAllocation(1, true);
    EXPECT_EQ(Alloc(GHND, 8), 0);
    FaultReset();
    EXPECT_NE(Alloc(GHND, 8), 0);
}

TEST(TaskStack, IsAFixedZeroedBlockThatStays) {
    WORD ss = TaskStackSelector();
    ASSERT_NE(ss, 0);
    EXPECT_EQ(TaskStackSelector(), ss);
    auto* base = static_cast<BYTE*>(FarToNative(MAKEFARPTR(ss, 0)));
    ASSERT_NE(base, nullptr);
    EXPECT_NE(FarToNative(MAKEFARPTR(ss, 0xFF)), nullptr);
    // The host's entry slot at 0x20 reads back through the far pointer.
    const FARPTR entry = 0x00170010;
    std::memcpy(base + 0x20, &entry, sizeof entry);
    FARPTR readBack;
    std::memcpy(&readBack, FarToNative(MAKEFARPTR(ss, 0x20)), sizeof readBack);
    EXPECT_EQ(readBack, entry);
    // The block stays and TaskStackSelector gives every caller the same one, so the slot is
    // cleared again for whoever uses it next.
    std::memset(base + 0x20, 0, sizeof entry);
}

TEST(TaskStack, IsCreatedEvenWhileAllocationsFail) {
    FaultFailAllocation(1, true);
    EXPECT_NE(TaskStackSelector(), 0);
    // There is no fixture here to reset faults, so the test does it itself, or allocations in
    // later tests would keep failing.
    FaultReset();
}

TEST(ModuleInstance, SameNameSameHandle) {
    HINSTANCE a = RegisterModuleInstance("KVFDVW");
    HINSTANCE b = RegisterModuleInstance("KVTESTMOD");
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterModuleInstance("KVFDVW"), a);
    EXPECT_EQ(RegisterModuleInstance("kvfdvw"), a);
    EXPECT_EQ(RegisterModuleInstance(""), 0);
    EXPECT_EQ(RegisterModuleInstance(nullptr), 0);
}

void ProcA() {}
void ProcB() {}
void ProcC() {}
void ProcD() {}

TEST(FarProc, RegistryMapsFarValuesToFunctions) {
    FARPTR a = RegisterFarProc(ProcA);
    FARPTR b = RegisterFarProc(ProcB);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(SELECTOROF(a), SELECTOROF(b));
    EXPECT_EQ(OFFSETOF(a) % 0x10, 0);
    EXPECT_EQ(RegisterFarProc(ProcA), a);
    EXPECT_EQ(ResolveFarProc(a), &ProcA);
    EXPECT_EQ(ResolveFarProc(b), &ProcB);
    // Code is not data: the far value resolves to no memory.
    EXPECT_EQ(FarToNative(a), nullptr);

    // The second argument asks for a fixed offset. It counts only for a function not yet
    // registered, and an offset held by another function gives 0 rather than a substitute.
    FARPTR c = RegisterFarProc(ProcC, 0x7770);
    EXPECT_EQ(c, MAKEFARPTR(SELECTOROF(a), 0x7770));
    EXPECT_EQ(ResolveFarProc(c), &ProcC);
    EXPECT_EQ(RegisterFarProc(ProcA, 0x7770), a);  // already known: keeps its value
    EXPECT_EQ(RegisterFarProc(ProcD, 0x7770), 0u);  // taken by another function
    EXPECT_EQ(RegisterFarProc(nullptr), 0u);

    // Near misses of a: no value, one byte into its slot, an offset nobody registered, and the
    // right offset under a selector 8 higher, as 0x80000 is 8 in the upper word.
    for (FARPTR unknown : {FARPTR(0), a + 1, MAKEFARPTR(SELECTOROF(a), 0x7780), a + 0x80000})
        EXPECT_EQ(ResolveFarProc(unknown), nullptr) << std::hex << unknown;
}

}  // namespace

namespace {

// Room for a block written before its size is known: what was written
// becomes the block, small blocks and mapped ones alike.
class BlockRooms : public GlobalMemory {
protected:
    HGLOBAL Adopt(BlockRoom room, DWORD bytes) {
        HGLOBAL h = GlobalAllocFromRoom(GHND, bytes, room);
        if (h) adopted_.push_back(h);
        return h;
    }
    void TearDown() override {
        for (HGLOBAL h : adopted_) GlobalFree(h);
        // The base TearDown must still run: it resets the faults and frees what Alloc gave out.
        GlobalMemory::TearDown();
    }

private:
    std::vector<HGLOBAL> adopted_;
};

TEST_F(BlockRooms, WhatWasWrittenBecomesTheBlock) {
    struct Case {
        DWORD room, block;
    } cases[] = {{4096, 100}, {DWORD(64) << 20, 70000}, {DWORD(64) << 20, (DWORD(6) << 20) + 12}, {DWORD(5) << 20, DWORD(5) << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "room " << c.room << " block " << c.block);
        const size_t live = GlobalLiveBlocks();
        BlockRoom room = ReserveBlockRoom(c.room);
        ASSERT_NE(room.data, nullptr);
        ASSERT_EQ(room.bytes, c.room);
        auto* bytes = static_cast<BYTE*>(room.data);
        EXPECT_TRUE(AllBytesAre(bytes, c.block, 0));
        EXPECT_EQ(GlobalLiveBlocks(), live) << "a room is no block";
        // Steps of 4093 stay below a 4096-byte page, so each such page gets a mark at a shifting
        // offset. i % 251 + 1 lies in 1 to 251 and never looks like untouched memory: at 4093 it
        // is 78.
        for (DWORD i = 0; i < c.block; i += 4093) bytes[i] = BYTE(i % 251 + 1);
        bytes[c.block - 1] = 0x5A;
        HGLOBAL h = Adopt(room, c.block);
        ASSERT_NE(h, 0);
        EXPECT_EQ(GlobalSize(h), c.block);
        EXPECT_EQ(GlobalLiveBlocks(), live + 1);
        const FARPTR far = GlobalLock(h);
        for (DWORD i = 0; i + 1 < c.block; i += 4093) {
            const BYTE* p = static_cast<const BYTE*>(FarToNative(FarAdd(far, i)));
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(*p, BYTE(i % 251 + 1)) << i;
        }
        EXPECT_EQ(*static_cast<const BYTE*>(FarToNative(FarAdd(far, c.block - 1))), 0x5A);
        EXPECT_EQ(FarToNative(FarAdd(far, c.block)), nullptr) << "the block ends where it was asked to";
    }
}

TEST_F(BlockRooms, AreBoundByTheLargestBlock) {
    BlockRoom room = ReserveBlockRoom(0xFFFFFFFF);
    ASSERT_NE(room.data, nullptr);
    // A request above the limit is cut down instead of refused, so callers must go by room.bytes,
    // here between 500 MB and 512 MB, not by what they asked for.
    EXPECT_LT(room.bytes, DWORD(0x20000000));
    EXPECT_GT(room.bytes, DWORD(500) << 20);
    ReleaseBlockRoom(room);
    EXPECT_EQ(ReserveBlockRoom(0).data, nullptr);
}

TEST_F(BlockRooms, AdoptionFailsAsAnAllocationDoes) {
    const size_t live = GlobalLiveBlocks();
    BlockRoom room = ReserveBlockRoom(8192);
    EXPECT_EQ(Adopt(room, 8193), 0) << "more than the room";
    // Adoptions and plain allocations share one count: Alloc is the first, the adoption is the
    // second and fails, and the next goes through, which leaves two more live blocks.
    FaultFailAllocation(2);
    EXPECT_NE(Alloc(GHND, 8), 0);
    EXPECT_EQ(Adopt(ReserveBlockRoom(DWORD(8) << 20), DWORD(5) << 20), 0) << "counted as the second allocation";
    EXPECT_NE(Adopt(ReserveBlockRoom(DWORD(8) << 20), DWORD(5) << 20), 0);
    EXPECT_EQ(GlobalLiveBlocks(), live + 2);
}

}  // namespace

namespace {

// The pages of `bytes` from `data` that are resident.
size_t ResidentPages(const void* data, size_t bytes) {
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    // The start must be on a page boundary or mincore fails, so callers pass a room's start or a
    // whole number of pages after it.
    if (::mincore(const_cast<void*>(data), bytes, resident.data()) != 0) return 0;
    size_t count = 0;
    for (unsigned char r : resident) count += r & 1;
    return count;
}

// A reload frees a large table and reserves room for the next: the room's
// front is the freed block's pages, already faulted in, not fresh ones
// the kernel must zero again; once the program waits for input they are
// given back.
TEST_F(BlockRooms, ALargeBlockFreedLendsItsPagesToTheNextRoomUntilTheProgramWaits) {
    const DWORD blockBytes = DWORD(8) << 20;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    auto freeTouchedBlock = [&] {
        HGLOBAL h = GlobalAlloc(GHND, blockBytes);
        ASSERT_NE(h, 0);
        std::memset(FarToNative(GlobalLock(h)), 0x5A, blockBytes);
        GlobalUnlock(h);
        GlobalFree(h);
    };
    freeTouchedBlock();
    BlockRoom room = ReserveBlockRoom(DWORD(32) << 20);
    ASSERT_NE(room.data, nullptr);
    EXPECT_EQ(ResidentPages(room.data, blockBytes), blockBytes / page);
    EXPECT_EQ(ResidentPages(static_cast<BYTE*>(room.data) + blockBytes, room.bytes - blockBytes), 0u);
    EXPECT_NE(Adopt(room, blockBytes + 100), 0) << "the room becomes a block as ever";

    // The first room took the pages kept before, so a second block is touched and freed to have
    // some to give back.
    freeTouchedBlock();
    MSG msg;
    // An empty queue makes PeekMessage return false, and that is the moment the kept pages go,
    // before the next room is reserved.
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    BlockRoom fresh = ReserveBlockRoom(DWORD(32) << 20);
    ASSERT_NE(fresh.data, nullptr);
    EXPECT_EQ(ResidentPages(fresh.data, fresh.bytes), 0u) << "given back when the queue ran dry";
    ReleaseBlockRoom(fresh);
}

// Threads share a room's first touch ahead of the stores, and a room whose
// huge pages proved slow takes small pages for the rest: the touch makes
// exactly its pages present and keeps what they hold, and the table such a
// room becomes still lends all its pages to the next room when freed.
TEST_F(BlockRooms, PrefaultedRoomPartlyInSmallPagesLendsAllItsPagesToTheNext) {
    const DWORD blockBytes = DWORD(8) << 20;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));  // no pages kept from before
    BlockRoom room = ReserveBlockRoom(DWORD(32) << 20);
    ASSERT_NE(room.data, nullptr);
    EXPECT_EQ(room.reusedBytes, 0u);
    auto* bytes = static_cast<BYTE*>(room.data);
    bytes[100] = 0x5A;
    PreferSmallPagesInRoom(bytes + (4 << 20), room.bytes - (4 << 20));
    // The range starts half a page in and ends ten bytes into the page after the block. With
    // 4096-byte pages that covers 2047 whole pages, and the write to byte 100 already made the
    // first one present, so 2048 are resident.
    PrefaultBlockRoom(bytes + page / 2, blockBytes - page / 2 + 10);
    EXPECT_EQ(ResidentPages(bytes, blockBytes), blockBytes / page) << "the whole pages of the range, and the one written";
    EXPECT_EQ(ResidentPages(bytes + blockBytes, room.bytes - blockBytes), 0u) << "the page the range ends in is not whole";
    EXPECT_EQ(bytes[100], 0x5A);
    EXPECT_TRUE(AllBytesAre(bytes + 101, blockBytes - 101, 0));
    // One mark lies in the first 4 MB and this one in the part set to small pages, so both kinds
    // are seen to come back in the next room.
    bytes[(6 << 20) + 3] = 0x6B;

    const HGLOBAL h = GlobalAllocFromRoom(GHND, blockBytes, room);
    ASSERT_NE(h, 0);
    GlobalFree(h);
    BlockRoom next = ReserveBlockRoom(DWORD(32) << 20);
    ASSERT_NE(next.data, nullptr);
    EXPECT_EQ(ResidentPages(next.data, blockBytes), blockBytes / page) << "the small pages came along with the huge ones";
    // The lent pages keep their old contents, so the first reusedBytes of a room cannot be taken
    // for zero.
    EXPECT_EQ(next.reusedBytes, blockBytes) << "the room says how much of it they are";
    EXPECT_EQ(static_cast<BYTE*>(next.data)[100], 0x5A);
    EXPECT_EQ(static_cast<BYTE*>(next.data)[(6 << 20) + 3], 0x6B);
    ReleaseBlockRoom(next);
}

}  // namespace
