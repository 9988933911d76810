// The read buffer of one worker thread of a load or a search: 64 KB (a
// load's blocks are larger),
// 64-byte aligned (the kernel's copy is several times slower into a
// misaligned one), freed when the worker is done with it.
#pragma once
#include <cstdlib>
#include <memory>

#include "kv16/types.h"

constexpr LONG kWorkerBufferBytes = 65536;

struct FreeWorkerBuffer {
    void operator()(BYTE* p) const { std::free(p); }
};
using WorkerBuffer = std::unique_ptr<BYTE, FreeWorkerBuffer>;

// Empty when the memory cannot be had. `bytes` is a multiple of 64.
inline WorkerBuffer NewWorkerBuffer(LONG bytes = kWorkerBufferBytes) {
    return WorkerBuffer(static_cast<BYTE*>(std::aligned_alloc(64, size_t(bytes))));
}
