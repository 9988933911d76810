#include "search/block_scan.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "filestore/worker_buffer.h"
#include "kv16/kernel.h"
#include "search/pattern_search.h"
#include "search/search_pool.h"

namespace {

static_assert(kWorkerBufferBytes >= 2 * kLongestBlockPattern);

// Half a megabyte: about the distance one core scans in the time a
// sleeping helper takes to wake.
constexpr int64_t kReadsPerTurn = 8;

enum class BlockEnd { None, Match, Failed };
struct BlockResult {
    BlockEnd end = BlockEnd::None;
    LONG offset = 0;
};

class BlockSearch {
public:
    BlockSearch(const BlockScanRequest& request, LONG firstBlock, LONG blockBytes)
        : r_(request), pattern_(request.pattern, request.length, request.caseSensitive), stop_(std::min<int64_t>(request.stop, int64_t(request.totalBytes) - request.length + 1)),
          firstBlock_(firstBlock), blockBytes_(blockBytes) {
        const int64_t candidates = std::max<int64_t>(0, stop_ - r_.start);
        blocks_ = candidates <= firstBlock_ ? (candidates > 0 ? 1 : 0)
                                             : 1 + (candidates - firstBlock_ + blockBytes_ - 1) / blockBytes_;
        results_.resize(size_t(blocks_));
    }

    LONG Blocks() const { return LONG(blocks_); }

    // Block k's candidates, [Begin(k), Begin(k + 1)) clipped to the stop.
    LONG Begin(int64_t k) const {
        const int64_t at = k == 0 ? r_.start : int64_t(r_.start) + firstBlock_ + (k - 1) * blockBytes_;
        return LONG(std::min<int64_t>(at, stop_));
    }

    void Search(LONG k, BYTE* buffer, bool helper = false) {
        results_[size_t(k)] = SearchBlock(k, buffer, helper);
        if (results_[size_t(k)].end != BlockEnd::None) {
            LONG seen = decided_.load();
            while (k < seen && !decided_.compare_exchange_weak(seen, k)) {
            }
        }
    }

    // Claims blocks in order until none is left or one before them decided.
    void Work(BYTE* buffer, bool helper) {
        for (;;) {
            const LONG k = next_.fetch_add(1);
            if (k >= blocks_ || k > decided_.load()) return;
            Search(k, buffer, helper);
        }
    }

    bool DecidedAtFirst() const { return blocks_ == 0 || results_[0].end != BlockEnd::None; }

    BlockScanResult Result(BYTE* buffer) const {
        for (const BlockResult& result : results_) {
            if (result.end == BlockEnd::Match) return {BlockScanOutcome::Found, result.offset};
            if (result.end == BlockEnd::Failed) return {BlockScanOutcome::Undecided, 0};
        }
        // A miss holds only for a file that ends where it was indexed.
        return ReadFileAt(r_.file, r_.totalBytes, buffer, 1) == 0 ? BlockScanResult{BlockScanOutcome::NotFound, 0}
                                                                   : BlockScanResult{BlockScanOutcome::Undecided, 0};
    }

private:
    // The first match among block k's candidates: each read holds the
    // candidates it can verify whole, the next read starts after them. A
    // block that an earlier one has decided stops at its next read (its
    // result no longer counts), so the call does not wait for it.
    BlockResult SearchBlock(LONG k, BYTE* buffer, bool helper) {
        const LONG end = Begin(k + 1);
        for (LONG at = Begin(k); at < end;) {
            if (decided_.load(std::memory_order_relaxed) < k) return {};
            const LONG wanted = LONG(std::min<int64_t>(kWorkerBufferBytes, int64_t(end) - at + r_.length - 1));
            if (ReadFileAt(r_.file, at, buffer, wanted) != wanted) return {BlockEnd::Failed, 0};
            if (decided_.load(std::memory_order_relaxed) < k) return {};
            const LONG candidates = wanted - r_.length + 1;
            const LONG match = pattern_.FirstMatch(buffer, 0, candidates);
            if (match < candidates) return {BlockEnd::Match, at + match};
            at += candidates;
            if (k > 0) Ramp(reads_.fetch_add(1, std::memory_order_relaxed) + 1, helper);
        }
        return {};
    }

    // The caller wakes one helper when the blocks begin; the n-th more is
    // woken once the search has taken n * kReadsPerTurn reads past its
    // first block, by the helper whose read it is (the caller pays for no
    // wake-up but the first). So the helpers grow with the distance
    // scanned, and a hit soon after the first block leaves the memory bus
    // to the caller and a helper or two, and no sleeper to wait for.
    void Ramp(int64_t reads, bool helper) {
        if (!helper) return;
        const int64_t due = reads / kReadsPerTurn;
        int64_t woken = woken_.load(std::memory_order_relaxed);
        while (woken < due && !woken_.compare_exchange_weak(woken, due, std::memory_order_relaxed)) {
        }
        if (woken < due) WakeMoreSearchHelpers(unsigned(due - woken));
    }

    const BlockScanRequest& r_;
    const PatternSearch pattern_;
    const LONG stop_;
    const int64_t firstBlock_, blockBytes_;
    int64_t blocks_ = 0;
    std::vector<BlockResult> results_;
    std::atomic<LONG> next_{1};
    std::atomic<LONG> decided_{INT32_MAX};
    std::atomic<int64_t> reads_{0};  // undecided reads past the first block
    std::atomic<int64_t> woken_{0};  // helpers woken past the first
};

}  // namespace

BlockScanResult ScanInBlocks(const BlockScanRequest& request, unsigned threads, LONG firstBlock, LONG blockBytes) {
    if (request.length < 1 || request.length > kLongestBlockPattern || firstBlock < 1 || blockBytes < 1)
        return {BlockScanOutcome::Undecided, 0};
    BlockSearch search(request, firstBlock, blockBytes);
    WorkerBuffer buffer = NewWorkerBuffer();
    if (!buffer) return {BlockScanOutcome::Undecided, 0};
    if (search.Blocks() > 0) search.Search(0, buffer.get());
    if (!search.DecidedAtFirst()) {
        const unsigned helpers = unsigned(std::min<LONG>(LONG(threads) - 1, search.Blocks() - 1));
        BYTE* const mine = buffer.get();
        RunOnSearchPool(helpers, [&search, mine](BYTE* own) { search.Work(own, own != mine); }, mine, 1);
    }
    return search.Result(buffer.get());
}
