#include "native_blocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace kv16::kernel {
namespace {

constexpr size_t kAlignment = 64;
constexpr size_t kPage = 4096;
constexpr size_t kHugePage = size_t(2) << 20;
// From this size on a block is mapped on its own: the mapping comes zeroed
// page by page as it is touched, and whole 2 MB pages can back it.
constexpr size_t kMappedFrom = size_t(4) << 20;
static_assert(kMappedFrom % kHugePage == 0);

constexpr size_t RoundUp(size_t bytes, size_t step) { return (bytes + step - 1) / step * step; }

BYTE* MapAligned(size_t bytes, int extraFlags = 0) {
    const size_t length = RoundUp(bytes, kHugePage);
    void* raw =
        ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | extraFlags, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    auto* base = static_cast<BYTE*>(raw);
    BYTE* aligned = reinterpret_cast<BYTE*>(RoundUp(reinterpret_cast<uintptr_t>(base), kHugePage));
    if (aligned > base) ::munmap(base, size_t(aligned - base));
    BYTE* tail = aligned + length;
    if (tail < base + length + kHugePage) ::munmap(tail, size_t(base + length + kHugePage - tail));
    ::madvise(aligned, length, MADV_HUGEPAGE);  // advice only: the block works without it
    return aligned;
}

}  // namespace

BYTE* AllocateNative(size_t bytes, bool zeroed, BYTE fill) {
    BYTE* data = bytes >= kMappedFrom
                     ? MapAligned(bytes)
                     : static_cast<BYTE*>(std::aligned_alloc(kAlignment, RoundUp(bytes, kAlignment)));
    if (!data) return nullptr;
    if (!zeroed) std::memset(data, fill, bytes);
    else if (bytes < kMappedFrom) std::memset(data, 0, bytes);
    return data;
}

void FreeNative(BYTE* data, size_t bytes) {
    if (!data) return;
    if (bytes >= kMappedFrom) ::munmap(data, RoundUp(bytes, kHugePage));
    else std::free(data);
}

namespace {

struct KeptPages {
    BYTE* data = nullptr;
    size_t length = 0;  // a multiple of kHugePage
};
std::mutex keptLock;
KeptPages kept;

KeptPages TakeKeptPages() {
    const std::lock_guard hold(keptLock);
    return std::exchange(kept, {});
}

void Unmap(KeptPages pages) {
    if (pages.data) ::munmap(pages.data, pages.length);
}

}  // namespace

void FreeNativeKeepingPages(BYTE* data, size_t bytes) {
    if (!data || bytes < kMappedFrom) return FreeNative(data, bytes);
    // A room whose tail was advised to small pages is two mappings; the
    // advice made alike joins them, so that the next room can move them whole.
    ::madvise(data, RoundUp(bytes, kHugePage), MADV_HUGEPAGE);
    KeptPages previous;
    {
        const std::lock_guard hold(keptLock);
        previous = std::exchange(kept, {data, RoundUp(bytes, kHugePage)});
    }
    Unmap(previous);
}

void ReleaseKeptPages() { Unmap(TakeKeptPages()); }

// Untouched room costs nothing, so it is not charged against the commit
// limit up front. The kept pages, already faulted in, are moved to its front.
BYTE* MapRoom(size_t bytes, size_t* reused) {
    *reused = 0;
    BYTE* room = bytes ? MapAligned(bytes, MAP_NORESERVE) : nullptr;
    KeptPages pages = TakeKeptPages();
    if (!room || !pages.data) {
        Unmap(pages);
        return room;
    }
    const size_t moved = std::min(pages.length, RoundUp(bytes, kHugePage));
    if (pages.length > moved) ::munmap(pages.data + moved, pages.length - moved);
    if (::mremap(pages.data, moved, moved, MREMAP_MAYMOVE | MREMAP_FIXED, room) == MAP_FAILED)
        ::munmap(pages.data, moved);
    else
        *reused = std::min(moved, bytes);
    return room;
}

void UnmapRoom(BYTE* room, size_t bytes) {
    if (room) ::munmap(room, RoundUp(bytes, kHugePage));
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it, and the stores fault as before
#endif

namespace {

void AdviseWholePages(BYTE* at, size_t bytes, int advice) {
    const uintptr_t from = RoundUp(reinterpret_cast<uintptr_t>(at), kPage);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(at) + bytes) / kPage * kPage;
    if (from < to) ::madvise(reinterpret_cast<void*>(from), to - from, advice);
}

}  // namespace

void PrefaultRoom(BYTE* at, size_t bytes) { AdviseWholePages(at, bytes, MADV_POPULATE_WRITE); }

void PreferSmallPages(BYTE* at, size_t bytes) { AdviseWholePages(at, bytes, MADV_NOHUGEPAGE); }

BYTE* AdoptRoom(BYTE* room, size_t roomBytes, size_t bytes) {
    if (bytes < kMappedFrom) {
        BYTE* data = AllocateNative(bytes, true, 0);
        if (data) std::memcpy(data, room, bytes);
        UnmapRoom(room, roomBytes);
        return data;
    }
    const size_t kept = RoundUp(bytes, kHugePage);
    const size_t mapped = RoundUp(roomBytes, kHugePage);
    if (mapped > kept) ::munmap(room + kept, mapped - kept);
    return room;
}

}  // namespace kv16::kernel
