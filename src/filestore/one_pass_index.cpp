#include "filestore/one_pass_index.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "filestore/line_feed_scan.h"
#include "filestore/worker_buffer.h"
#include "kv16/kernel.h"

namespace {

constexpr LONG kBlockBytes = kWorkerBufferBytes;
constexpr LONG kNotYet = -1;

// What the workers share. Each block taken publishes its line feeds as soon
// as it is counted (count), and then the line feeds of all the blocks up to
// and including it (through) once it has found the count before it by
// looking back: over the counts of the blocks still in flight, to the
// nearest block whose `through` is known. A count never waits for anything,
// so no worker waits on a chain of others. Every block taken publishes
// both, even one that failed, so no worker waits for ever.
struct Pass {
    HFILE file;
    LONG size;
    size_t blocks;
    LONG* room;
    size_t roomEntries;
    std::unique_ptr<std::atomic<LONG>[]> count;
    std::unique_ptr<std::atomic<LONG>[]> through;
    std::atomic<size_t> nextBlock{0};
    std::atomic<bool> failed{false};
};

LONG WaitFor(std::atomic<LONG>& value) {
    LONG v;
    while ((v = value.load(std::memory_order_acquire)) == kNotYet) value.wait(kNotYet, std::memory_order_acquire);
    return v;
}

// The line feeds in the blocks before block b.
LONG CountBefore(Pass& pass, size_t b) {
    LONG sum = 0;
    for (size_t j = b; j-- > 0;) {
        const LONG through = pass.through[j].load(std::memory_order_acquire);
        if (through != kNotYet) return sum + through;
        sum += WaitFor(pass.count[j]);
    }
    return sum;
}

// Takes blocks until none is left or one failed; gives the longest line
// that ended inside this worker's blocks (a block's first line counts only
// from the block's start: the caller settles it).
LONG IndexBlocks(Pass& pass, BYTE* buffer) {
    LONG longest = 0;
    while (!pass.failed.load(std::memory_order_relaxed)) {
        const size_t b = pass.nextBlock.fetch_add(1, std::memory_order_relaxed);
        if (b >= pass.blocks) break;
        const LONG at = LONG(b) * kBlockBytes;
        const LONG n = std::min(kBlockBytes, pass.size - at);
        bool ok = ReadFileAt(pass.file, at, buffer, n) == n;
        const LONG count = ok ? LONG(linefeed::Count(buffer, size_t(n))) : 0;
        pass.count[b].store(count, std::memory_order_release);
        pass.count[b].notify_all();
        const LONG before = CountBefore(pass, b);
        pass.through[b].store(before + count, std::memory_order_release);
        if (!ok || size_t(before) + size_t(count) + 3 > pass.roomEntries) {
            pass.failed.store(true, std::memory_order_relaxed);
            break;
        }
        LONG* first = pass.room + 2 + before;
        linefeed::IndexCursor cursor{first, first + count, at, 0};
        linefeed::Index(buffer, size_t(n), at, cursor);  // finds the `count` line feeds just counted
        longest = std::max(longest, cursor.longest);
    }
    return longest;
}

// Runs IndexBlocks on `threads` threads, the calling one among them (so the
// read hooks of the window thread still run); the longest of their lines.
LONG RunWorkers(Pass& pass, unsigned threads) {
    std::vector<LONG> longest(threads, 0);
    auto work = [&](unsigned k) {
        // A worker without a buffer takes no block; the others take its share.
        if (WorkerBuffer buffer = NewWorkerBuffer()) longest[k] = IndexBlocks(pass, buffer.get());
    };
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    for (unsigned k = 1; k < threads; ++k) {
        try {
            workers.emplace_back(work, k);
        } catch (const std::system_error&) {
            break;  // fewer threads share the blocks
        }
    }
    work(0);
    for (std::thread& worker : workers) worker.join();
    return *std::max_element(longest.begin(), longest.end());
}

// Nothing follows the last byte counted.
bool EndsAt(HFILE file, LONG size) {
    BYTE probe;
    return ReadFileAt(file, size, &probe, 1) == 0;
}

}  // namespace

bool IndexInOnePass(HFILE file, LONG size, unsigned threads, LONG* room, size_t roomEntries, OnePassIndex* result) {
    if (size <= 0 || roomEntries < 3) return false;
    const size_t blocks = size_t((int64_t(size) + kBlockBytes - 1) / kBlockBytes);
    Pass pass{file, size, blocks, room, roomEntries, nullptr, nullptr};
    pass.count.reset(new (std::nothrow) std::atomic<LONG>[blocks]);
    pass.through.reset(new (std::nothrow) std::atomic<LONG>[blocks]);
    if (!pass.count || !pass.through) return false;
    for (size_t b = 0; b < blocks; ++b) {
        pass.count[b].store(kNotYet, std::memory_order_relaxed);
        pass.through[b].store(kNotYet, std::memory_order_relaxed);
    }

    LONG widest = RunWorkers(pass, std::max(threads, 1u));
    const LONG lineFeeds = pass.through[blocks - 1].load(std::memory_order_acquire);
    if (pass.failed.load() || lineFeeds == kNotYet || !EndsAt(file, size)) return false;
    // A block's first line began in an earlier block, at the start stored
    // last before the block's own (or at the file's start).
    for (size_t b = 0; b < blocks; ++b) {
        const LONG before = pass.through[b].load(std::memory_order_relaxed) - pass.count[b].load(std::memory_order_relaxed);
        if (pass.count[b].load(std::memory_order_relaxed) == 0) continue;
        const LONG lineStart = before == 0 ? 0 : room[1 + before];
        widest = std::max(widest, room[2 + before] - lineStart);
    }
    *result = {lineFeeds, widest};
    return true;
}
