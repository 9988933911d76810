#include "filestore/one_pass_index.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "filestore/line_feed_scan.h"
#include "filestore/room_first_touch.h"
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
// as soon as it is indexed, and the line feeds of the file up to and
// including it (through) once it has its place. A worker alone indexes each
// block straight into its place: its predecessor is done when it is read.
// Workers together index a block into room of their own (or straight into
// its place when the block before it is placed already), which gives its
// count without a pass of its own, and place it once the count before it
// is known: by looking back over the counts of the blocks still in flight
// to the nearest block whose `through` is known. A block whose look-back
// meets a count not yet out stays pending while its worker reads on; a
// worker waits only when all its room is pending, and then only for
// counts, which every block taken publishes (even one that failed), so no
// wait depends on another and none lasts for ever.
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
    std::atomic<size_t> furthestPlaced{0};  // one past the furthest block placed
    RoomFirstTouch* firstTouch = nullptr;
    std::atomic<bool> allStarted{false};  // the room's first touch waits for it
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

// Publishes block b's total, which places it.
void PublishPlaced(Pass& pass, size_t b, LONG through) {
    Publish(pass.through[b], through);
    size_t furthest = pass.furthestPlaced.load(std::memory_order_relaxed);
    while (furthest < b + 1 &&
           !pass.furthestPlaced.compare_exchange_weak(furthest, b + 1, std::memory_order_release, std::memory_order_relaxed)) {
    }
}

// Shares the room's first touch ahead of the front: the entries of the
// furthest block placed, and as many again for the rest of the file as its
// share of the bytes read so far had.
void TouchAhead(Pass& pass) {
    const size_t placed = pass.furthestPlaced.load(std::memory_order_acquire);
    if (placed == 0 || !pass.allStarted.load(std::memory_order_relaxed)) return;
    const LONG through = pass.through[placed - 1].load(std::memory_order_acquire);
    const int64_t bytes = pass.end - pass.begin;
    const int64_t read = std::min<int64_t>(int64_t(placed) * kBlockBytes, bytes);
    const int64_t rest = int64_t(through - pass.lineFeedsBefore) * (bytes - read) / read;
    pass.firstTouch->TouchAhead(2 + size_t(through), 2 + size_t(through) + size_t(rest));
}

// The line feeds in the file before block b, or kNotYet while the block
// before it has not published its total.
LONG KnownBefore(Pass& pass, size_t b) {
    return b == 0 ? pass.lineFeedsBefore : pass.through[b - 1].load(std::memory_order_acquire);
}

enum class Waiting { No, ForCounts };

// The line feeds in the file before block b from the counts of the blocks
// in flight before it; kNotYet when one is not out and `waiting` is No.
LONG CountBefore(Pass& pass, size_t b, Waiting waiting) {
    LONG sum = 0;
    for (size_t j = b; j-- > 0;) {
        const LONG through = pass.through[j].load(std::memory_order_acquire);
        if (through != kNotYet) return sum + through;
        LONG count = pass.count[j].load(std::memory_order_acquire);
        if (count == kNotYet) {
            if (waiting == Waiting::No) return kNotYet;
            count = WaitFor(pass.count[j]);
        }
        sum += count;
    }
    return sum + pass.lineFeedsBefore;
}

// Whether the room holds `count` entries after `before` and the two after them.
bool RoomHolds(const Pass& pass, LONG before, LONG count) {
    return size_t(before) + size_t(count) + 3 <= pass.roomEntries;
}

// Indexes the n bytes of a block read at `at` into [first, end); the starts
// stored, or kNotYet when the room ran out.
LONG IndexInto(const BYTE* buffer, LONG n, LONG at, LONG* first, LONG* end, LONG* longest) {
    linefeed::IndexCursor cursor{first, end, at, 0};
    if (linefeed::Index(buffer, size_t(n), at, cursor) != size_t(n)) return kNotYet;
    *longest = std::max(*longest, cursor.longest);
    return LONG(cursor.next - first);
}

// Reads block b into the buffer; its byte count, or kNotYet when the read
// failed or came short.
LONG ReadBlock(Pass& pass, size_t b, BYTE* buffer, LONG* at) {
    *at = pass.begin + LONG(b) * kBlockBytes;
    const LONG n = std::min(kBlockBytes, pass.end - *at);
    return ReadFileAt(pass.file, *at, buffer, n) == n ? n : kNotYet;
}

// Takes the next block; false when none is left or one failed.
bool TakeBlock(Pass& pass, size_t* b) {
    if (pass.failed.load(std::memory_order_relaxed)) return false;
    *b = pass.nextBlock.fetch_add(1, std::memory_order_relaxed);
    return *b < pass.blocks;
}

// Indexes block b, read into the buffer (n bytes at `at`, or kNotYet after a
// failed read), straight into its place after `before` line feeds and
// publishes its count and total; false when the read failed or the room
// cannot hold the entries. The stores may run on into the room after its
// entries: the next block's place, which it writes only once this total is
// out.
bool IndexInPlace(Pass& pass, size_t b, const BYTE* buffer, LONG n, LONG at, LONG before, LONG* longest) {
    LONG stored = kNotYet;
    if (n != kNotYet && RoomHolds(pass, before, 0))
        stored = IndexInto(buffer, n, at, pass.room + 2 + before, pass.room + pass.roomEntries, longest);
    if (stored != kNotYet && !RoomHolds(pass, before, stored)) stored = kNotYet;
    Publish(pass.count[b], std::max<LONG>(stored, 0));
    PublishPlaced(pass, b, before + std::max<LONG>(stored, 0));
    return stored != kNotYet;
}

// A worker alone: each block's predecessor is placed when it is read, so it
// is indexed straight into its place. Gives the longest line that ended
// inside the blocks (a block's first line counts only from the block's
// start: the caller settles it).
LONG IndexAlone(Pass& pass, BYTE* buffer) {
    LONG longest = 0;
    for (size_t b; TakeBlock(pass, &b);) {
        LONG at;
        const LONG n = ReadBlock(pass, b, buffer, &at);
        if (!IndexInPlace(pass, b, buffer, n, at, KnownBefore(pass, b), &longest)) {
            pass.failed.store(true, std::memory_order_relaxed);
            break;
        }
        TouchAhead(pass);
    }
    return longest;
}

// A worker among others: its read buffer and the room it indexes blocks
// into until they are placed, one slot a block, used in turn. A slot holds
// a block of line feeds alone and what the stores write past its last start.
constexpr int kPendingSlots = kOnePassPendingBlocks;
constexpr size_t kSlotEntries = size_t(kBlockBytes) + linefeed::kMostWrittenPastTheCursor;
constexpr size_t kWorkerBytes = size_t(kBlockBytes) + kPendingSlots * kSlotEntries * sizeof(LONG);
static_assert(kBlockBytes % 64 == 0 && kSlotEntries * sizeof(LONG) % 64 == 0, "slots stay 64-byte aligned");

struct PendingBlock {
    size_t block;
    LONG count;
};

class SharingWorker {
public:
    SharingWorker(Pass& pass, BYTE* memory) : pass_(pass), buffer_(memory), slots_(reinterpret_cast<LONG*>(memory + kBlockBytes)) {}

    // Takes blocks until none is left or one failed; the longest line, as
    // IndexAlone gives it.
    LONG Run() {
        for (size_t b; (pending_ < kPendingSlots || PlaceOldest(Waiting::ForCounts)) && TakeBlock(pass_, &b);) {
            if (!IndexBlock(b)) return Fail();
            while (pending_ > 0 && PlaceOldest(Waiting::No)) {}
            TouchAhead(pass_);
        }
        while (pending_ > 0 && !pass_.failed.load(std::memory_order_relaxed))
            if (!PlaceOldest(Waiting::ForCounts)) break;
        if (pending_ > 0 && !pass_.failed.load(std::memory_order_relaxed)) return Fail();
        return longest_;
    }

private:
    LONG* Slot(int k) const { return slots_ + size_t(k % kPendingSlots) * kSlotEntries; }

    // Reads block b and indexes it: straight into its place when the block
    // before it is placed already (no copy), else into the next free slot,
    // publishing its count at once (0 after a failed read); false when the
    // read failed or the room cannot hold the entries.
    bool IndexBlock(size_t b) {
        LONG at;
        const LONG n = ReadBlock(pass_, b, buffer_, &at);
        if (const LONG before = KnownBefore(pass_, b); before != kNotYet && n != kNotYet)
            return IndexInPlace(pass_, b, buffer_, n, at, before, &longest_);
        LONG* const slot = Slot(oldest_ + pending_);
        const LONG count = n == kNotYet ? kNotYet : IndexInto(buffer_, n, at, slot, slot + kSlotEntries, &longest_);
        Publish(pass_.count[b], std::max<LONG>(count, 0));
        if (count == kNotYet) return false;
        queue_[(oldest_ + pending_) % kPendingSlots] = {b, count};
        ++pending_;
        return true;
    }

    // Places the oldest pending block once the count before it is known:
    // publishes its total, then copies its entries into their place. False
    // when the count is not known yet (not waiting) or the room cannot hold
    // the entries (the pass then fails).
    bool PlaceOldest(Waiting waiting) {
        const PendingBlock p = queue_[oldest_ % kPendingSlots];
        const LONG before = CountBefore(pass_, p.block, waiting);
        if (before == kNotYet) return false;
        PublishPlaced(pass_, p.block, before + p.count);
        if (!RoomHolds(pass_, before, p.count)) {
            Fail();
            return false;
        }
        std::memcpy(pass_.room + 2 + before, Slot(oldest_), size_t(p.count) * sizeof(LONG));
        oldest_ = (oldest_ + 1) % kPendingSlots;
        --pending_;
        return true;
    }

    LONG Fail() {
        pass_.failed.store(true, std::memory_order_relaxed);
        return longest_;
    }

    Pass& pass_;
    BYTE* const buffer_;
    LONG* const slots_;
    PendingBlock queue_[kPendingSlots]{};
    int oldest_ = 0, pending_ = 0;
    LONG longest_ = 0;
};

// A block indexed without its count known may have written over entries
// after the file's last start; they are cleared, as the room had them.
void ClearPastTheLastStart(Pass& pass, LONG lineFeeds) {
    const size_t from = 2 + size_t(lineFeeds);
    const size_t to = std::min(pass.roomEntries, from + linefeed::kMostWrittenPastTheCursor);
    if (from < to) std::fill(pass.room + from, pass.room + to, 0);
}

// Starts worker k's thread; false when it could not be had.
bool StartThread(std::vector<std::thread>& threads, size_t k, const std::function<void(size_t)>& run) {
    try {
        threads[k] = std::thread(run, k);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// The workers a thread of the start-up tree stands for: itself and those
// below it (worker k starts 2k + 1 and 2k + 2).
unsigned TreeSize(size_t k, unsigned threads) {
    return k < threads ? 1 + TreeSize(2 * k + 1, threads) + TreeSize(2 * k + 2, threads) : 0;
}

// Runs the workers on `threads` threads, the calling one among them (so the
// read hooks of the window thread still run); the longest of their lines.
// The threads start one another as a tree (worker k starts 2k + 1 and
// 2k + 2), so the last starts after a few start-ups rather than after all
// of them. Their memory is had before they start, and the room's first
// touch waits until all have started: a thread's start and a mapping take
// the address space's lock that a touch holds, so each would wait on the
// touches of those already running.
LONG RunWorkers(Pass& pass, unsigned threads) {
    std::vector<LONG> longest(threads, 0);
    std::vector<WorkerBuffer> memory(threads);
    for (WorkerBuffer& m : memory) m = NewWorkerBuffer(threads == 1 ? kBlockBytes : LONG(kWorkerBytes));
    std::vector<std::thread> started(threads);
    std::atomic<unsigned> toStart{threads - 1};
    std::function<void(size_t)> work = [&](size_t k) {
        for (size_t child : {2 * k + 1, 2 * k + 2}) {
            if (child >= threads) continue;
            // A thread that cannot be had leaves its share to the others.
            const unsigned gone = StartThread(started, child, work) ? 1 : TreeSize(child, threads);
            if (toStart.fetch_sub(gone, std::memory_order_relaxed) == gone)
                pass.allStarted.store(true, std::memory_order_relaxed);
        }
        // A worker without memory takes no block; the others take its share.
        if (memory[k])
            longest[k] = threads == 1 ? IndexAlone(pass, memory[k].get()) : SharingWorker(pass, memory[k].get()).Run();
        memory[k].reset();
        for (size_t child : {2 * k + 1, 2 * k + 2})
            if (child < threads && started[child].joinable()) started[child].join();
    };
    if (threads == 1) pass.allStarted.store(true, std::memory_order_relaxed);
    work(0);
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
                          OnePassIndex* result, size_t presentEntries) {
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

    RoomFirstTouch firstTouch(room, roomEntries, std::max(threads, 1u), presentEntries);
    pass.firstTouch = &firstTouch;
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
