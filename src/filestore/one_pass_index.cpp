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
// as it is counted (count), and then the line feeds of the file up to and
// including it (through) once it has found the count before it by
// looking back: over the counts of the blocks still in flight, to the
// nearest block whose `through` is known. A count never waits for anything,
// so no worker waits on a chain of others. Every block taken publishes
// both, even one that failed, so no worker waits for ever.
struct Pass {
    HFILE file;
    LONG begin, end;  // the bytes read
    size_t blocks;
    LONG* room;
    size_t roomEntries;
    LONG lineFeedsBefore;  // of the bytes before `begin`, already in the room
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

// The line feeds in the file before block b.
LONG CountBefore(Pass& pass, size_t b) {
    LONG sum = 0;
    for (size_t j = b; j-- > 0;) {
        const LONG through = pass.through[j].load(std::memory_order_acquire);
        if (through != kNotYet) return sum + through;
        sum += WaitFor(pass.count[j]);
    }
    return sum + pass.lineFeedsBefore;
}

// Takes blocks until none is left or one failed; gives the longest line
// that ended inside this worker's blocks (a block's first line counts only
// from the block's start: the caller settles it).
LONG IndexBlocks(Pass& pass, BYTE* buffer) {
    LONG longest = 0;
    while (!pass.failed.load(std::memory_order_relaxed)) {
        const size_t b = pass.nextBlock.fetch_add(1, std::memory_order_relaxed);
        if (b >= pass.blocks) break;
        const LONG at = pass.begin + LONG(b) * kBlockBytes;
        const LONG n = std::min(kBlockBytes, pass.end - at);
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

// Whether anything follows the last byte counted.
OnePassEnd EndAt(HFILE file, LONG end) {
    BYTE probe;
    const LONG past = ReadFileAt(file, end, &probe, 1);
    return past < 0 ? OnePassEnd::GaveWay : past == 0 ? OnePassEnd::Whole : OnePassEnd::MoreFollows;
}

}  // namespace

OnePassEnd IndexInOnePass(HFILE file, const OnePassBytes& bytes, unsigned threads, LONG* room, size_t roomEntries,
                          OnePassIndex* result) {
    const LONG size = bytes.end - bytes.begin;
    if (size <= 0 || bytes.begin < 0 || bytes.lineFeedsBefore < 0 || roomEntries < 3) return OnePassEnd::GaveWay;
    const size_t blocks = size_t((int64_t(size) + kBlockBytes - 1) / kBlockBytes);
    Pass pass{file, bytes.begin, bytes.end, blocks, room, roomEntries, bytes.lineFeedsBefore, nullptr, nullptr};
    pass.count.reset(new (std::nothrow) std::atomic<LONG>[blocks]);
    pass.through.reset(new (std::nothrow) std::atomic<LONG>[blocks]);
    if (!pass.count || !pass.through) return OnePassEnd::GaveWay;
    for (size_t b = 0; b < blocks; ++b) {
        pass.count[b].store(kNotYet, std::memory_order_relaxed);
        pass.through[b].store(kNotYet, std::memory_order_relaxed);
    }

    LONG widest = RunWorkers(pass, std::max(threads, 1u));
    const LONG lineFeeds = pass.through[blocks - 1].load(std::memory_order_acquire);
    if (pass.failed.load() || lineFeeds == kNotYet) return OnePassEnd::GaveWay;
    // A block's first line began before it, at the start stored last before
    // the block's own (or at the file's start).
    for (size_t b = 0; b < blocks; ++b) {
        const LONG count = pass.count[b].load(std::memory_order_relaxed);
        if (count == 0) continue;
        const LONG before = pass.through[b].load(std::memory_order_relaxed) - count;
        const LONG lineStart = before == 0 ? 0 : room[1 + before];
        widest = std::max(widest, room[2 + before] - lineStart);
    }
    *result = {lineFeeds, widest};
    return EndAt(file, bytes.end);
}
