#include "filestore/one_pass_index.h"

#include <immintrin.h>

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

constexpr LONG kBlockBytes = kOnePassBlockBytes;
constexpr LONG kNotYet = -1;
// A wait for a neighbour's count is mostly short (the rest of its read), so
// it spins a few microseconds before it sleeps; longer spins only take the
// core from a neighbour on a busy machine.
constexpr int kSpinsBeforeSleeping = 256;

// What the workers share. Each block taken publishes its line feeds (count)
// and then the line feeds of the file up to and including it (through).
// A block whose predecessor's `through` is known when it is read is
// indexed straight into its place and publishes both at once; any other is
// counted first, publishes its count at once, and finds the count before it
// by looking back: over the counts of the blocks still in flight, to the
// nearest block whose `through` is known. No wait depends on another wait,
// and every block taken publishes both, even one that failed, so no worker
// waits for ever.
struct Pass {
    HFILE file;
    LONG begin, end;  // the bytes read
    size_t blocks;
    LONG* room;
    size_t roomEntries;
    LONG lineFeedsBefore;  // of the bytes before `begin`, already in the room
    std::unique_ptr<std::atomic<LONG>[]> count;
    std::unique_ptr<std::atomic<LONG>[]> through;
    bool alone = false;  // one worker: every block's predecessor is done before it is read
    std::atomic<size_t> nextBlock{0};
    std::atomic<bool> failed{false};
};

LONG WaitFor(std::atomic<LONG>& value) {
    LONG v;
    for (int spin = 0; spin < kSpinsBeforeSleeping; ++spin) {
        if ((v = value.load(std::memory_order_acquire)) != kNotYet) return v;
        _mm_pause();
    }
    while ((v = value.load(std::memory_order_acquire)) == kNotYet) value.wait(kNotYet, std::memory_order_acquire);
    return v;
}

void Publish(std::atomic<LONG>& value, LONG v) {
    value.store(v, std::memory_order_release);
    value.notify_all();
}

// The line feeds in the file before block b, or kNotYet while the block
// before it has not published its total.
LONG KnownBefore(Pass& pass, size_t b) {
    return b == 0 ? pass.lineFeedsBefore : pass.through[b - 1].load(std::memory_order_acquire);
}

// The line feeds in the file before block b, waiting for the counts of the
// blocks in flight before it.
LONG CountBefore(Pass& pass, size_t b) {
    LONG sum = 0;
    for (size_t j = b; j-- > 0;) {
        const LONG through = pass.through[j].load(std::memory_order_acquire);
        if (through != kNotYet) return sum + through;
        sum += WaitFor(pass.count[j]);
    }
    return sum + pass.lineFeedsBefore;
}

// Indexes the n bytes of a block read at `at` after `before` line feeds;
// the line feeds stored, or kNotYet when the room cannot hold them and the
// two entries after them. `count`, when known, bounds the stores to the
// block's own entries; when not, the stores may run on into the room after
// them, which no later block has written yet: its place depends on this
// block's total.
LONG IndexBlock(Pass& pass, const BYTE* buffer, LONG n, LONG at, LONG before, LONG count, LONG* longest) {
    if (size_t(before) + 3 > pass.roomEntries) return kNotYet;
    LONG* const first = pass.room + 2 + before;
    LONG* const end = count == kNotYet ? pass.room + pass.roomEntries : first + count;
    if (count != kNotYet && size_t(before) + size_t(count) + 3 > pass.roomEntries) return kNotYet;
    linefeed::IndexCursor cursor{first, end, at, 0};
    if (linefeed::Index(buffer, size_t(n), at, cursor) != size_t(n)) return kNotYet;
    const LONG stored = LONG(cursor.next - first);
    if (size_t(before) + size_t(stored) + 3 > pass.roomEntries) return kNotYet;
    *longest = std::max(*longest, cursor.longest);
    return stored;
}

// Takes blocks until none is left or one failed; gives the longest line
// that ended inside this worker's blocks (a block's first line counts only
// from the block's start: the caller settles it). A worker alone indexes
// each block as soon as it is read; workers together count first, so that
// a block's total is out before its index is made and no neighbour waits
// for an index.
LONG IndexBlocks(Pass& pass, BYTE* buffer) {
    LONG longest = 0;
    while (!pass.failed.load(std::memory_order_relaxed)) {
        const size_t b = pass.nextBlock.fetch_add(1, std::memory_order_relaxed);
        if (b >= pass.blocks) break;
        const LONG at = pass.begin + LONG(b) * kBlockBytes;
        const LONG n = std::min(kBlockBytes, pass.end - at);
        const bool ok = ReadFileAt(pass.file, at, buffer, n) == n;
        LONG stored = kNotYet;
        if (const LONG known = ok && pass.alone ? KnownBefore(pass, b) : kNotYet; known != kNotYet) {
            stored = IndexBlock(pass, buffer, n, at, known, kNotYet, &longest);
            Publish(pass.count[b], std::max<LONG>(stored, 0));
            Publish(pass.through[b], known + std::max<LONG>(stored, 0));
        } else {
            const LONG count = ok ? LONG(linefeed::Count(buffer, size_t(n))) : 0;
            Publish(pass.count[b], count);
            const LONG before = CountBefore(pass, b);
            Publish(pass.through[b], before + count);
            if (ok) stored = IndexBlock(pass, buffer, n, at, before, count, &longest);
        }
        if (stored == kNotYet) {
            pass.failed.store(true, std::memory_order_relaxed);
            break;
        }
    }
    return longest;
}

// A block indexed without its count known may have written over entries
// after the file's last start; they are cleared, as the room had them.
void ClearPastTheLastStart(Pass& pass, LONG lineFeeds) {
    const size_t from = 2 + size_t(lineFeeds);
    const size_t to = std::min(pass.roomEntries, from + linefeed::kMostWrittenPastTheCursor);
    if (from < to) std::fill(pass.room + from, pass.room + to, 0);
}

// Runs IndexBlocks on `threads` threads, the calling one among them (so the
// read hooks of the window thread still run); the longest of their lines.
LONG RunWorkers(Pass& pass, unsigned threads) {
    std::vector<LONG> longest(threads, 0);
    auto work = [&](unsigned k) {
        // A worker without a buffer takes no block; the others take its share.
        if (WorkerBuffer buffer = NewWorkerBuffer(kBlockBytes)) longest[k] = IndexBlocks(pass, buffer.get());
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

    pass.alone = threads <= 1;
    LONG widest = RunWorkers(pass, std::max(threads, 1u));
    const LONG lineFeeds = pass.through[blocks - 1].load(std::memory_order_acquire);
    if (pass.failed.load() || lineFeeds == kNotYet) return OnePassEnd::GaveWay;
    ClearPastTheLastStart(pass, lineFeeds);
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
