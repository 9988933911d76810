#include "filter_scan.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "block_reader.h"
#include "hole_lines.h"
#include "line_count.h"
#include "line_matcher.h"
#include "scan_plan.h"

namespace logscan {
namespace {

struct BlockResult {
    bool scanned = false;  // its lines found, numbered from the block's first line (0)
    bool ready = false;    // numbered in the file and laid out: the deliverer's to take
    bool laidOut = false;
    int error = 0;
    int64_t firstLine = 0;  // the file's number of its first line, once the blocks before are scanned
    std::vector<MatchedLine> lines;
    std::vector<int64_t> starts;  // of the lines in the block, while they are numbered
    ReadBuffer text;  // the kept rows
    int64_t lineCount = 0;
    int64_t ownedEnd = -1;  // the end of the block's last line; -1 when no line starts in it
};

// Collects one block's matching lines; once the block is searched, they
// are numbered by one pass over its line feeds.
class BlockCollector final : public LineSink {
public:
    BlockCollector(std::string_view lines, int64_t offset, const ScanOptions& options, BlockResult& result)
        : lines_(lines), offset_(offset), options_(options), result_(result) {}

    bool Line(size_t start, size_t end) override {
        const std::string_view text = LineText(lines_.substr(start, end - start));
        result_.starts.push_back(int64_t(start));
        result_.lines.push_back({0, offset_ + int64_t(start), int64_t(text.size())});
        if (options_.keepText) AddRow(text);
        return true;
    }

    // Numbers the lines from the block's first (0); gives the block's lines.
    int64_t NumberLines() {
        const int64_t feeds = LineFeedsBefore(lines_.data(), lines_.size(), result_.starts);
        for (size_t k = 0; k < result_.lines.size(); ++k) result_.lines[k].number = result_.starts[k];
        return feeds + (!lines_.empty() && lines_.back() != '\n');
    }

private:
    void AddRow(std::string_view text) {
        const std::string& prefix = options_.rowPrefix;
        const std::string& suffix = options_.rowSuffix;
        ReadBuffer& rows = result_.text;
        const size_t at = rows.Size(), size = prefix.size() + text.size() + suffix.size();
        if (size == 0) return;  // an empty line with no layout: no room to copy into
        rows.Resize(at + size, at);
        char* row = rows.Data() + at;
        std::memcpy(row, prefix.data(), prefix.size());
        std::memcpy(row + prefix.size(), text.data(), text.size());
        std::memcpy(row + prefix.size() + text.size(), suffix.data(), suffix.size());
    }

    std::string_view lines_;
    int64_t offset_;
    const ScanOptions& options_;
    BlockResult& result_;
};

class ParallelScan {
public:
    ParallelScan(const FinderMaker& makeFinder, const ScanRange& range, const ScanOptions& options,
                 const std::atomic<bool>& cancel)
        : makeFinder_(makeFinder), range_(range), options_(options), cancel_(cancel),
          plan_(PlanScan(range, int64_t(std::max<size_t>(options.blockBytes, 1)), cancel)),
          blockCount_(plan_.pieces.size()), blocks_(blockCount_) {
        // Whether a line of NULs alone matches is decided once, not read.
        if (plan_.AnyHole()) nulLinesMatch_ = MayMatchNulLine(*makeFinder_());
        const unsigned wanted = options.threads ? options.threads : UsableCores();
        threadCount_ = std::max<size_t>(1, std::min<size_t>(wanted, blockCount_));
        window_ = threadCount_ * 3;
        nextFirstLine_ = range.firstLine;
    }

    ScanSummary Run(const BatchReceiver& onBatch, const ProgressReceiver& onProgress) {
        ScanSummary summary;
        summary.resumeOffset = range_.begin;
        summary.resumeLine = range_.firstLine;
        summary.readError = plan_.error;
        summary.cancelled = plan_.cancelled;
        if (plan_.error || plan_.cancelled) return summary;
        std::vector<std::thread> workers;
        for (size_t k = 0; k < threadCount_ && blockCount_ > 0; ++k) workers.emplace_back([this] { Work(); });
        for (size_t index = 0; index < blockCount_; ++index) {
            if (!Deliver(index, summary, onBatch)) break;
            if (onProgress) onProgress(plan_.pieces[index].end - range_.begin, range_.end - range_.begin);
            Recycle(blocks_[index]);
        }
        Stop();
        for (auto& worker : workers) worker.join();
        return summary;
    }

private:
    bool Stopping() const { return stop_ || cancel_.load(std::memory_order_relaxed); }

    void Stop() {
        std::lock_guard lock(mutex_);
        stop_ = true;
        windowMoved_.notify_all();
    }

    // A delivered block's buffers serve a later one, so that no block
    // starts from fresh pages.
    void Recycle(BlockResult& block) {
        BlockResult spare;
        spare.lines = std::move(block.lines);
        spare.text = std::move(block.text);
        spare.starts = std::move(block.starts);
        spare.starts.clear();
        spare.lines.clear();
        spare.text.Resize(0, 0);
        block = BlockResult{};
        std::lock_guard lock(mutex_);
        spares_.push_back(std::move(spare));
    }

    BlockResult TakeSpare() {
        std::lock_guard lock(mutex_);
        if (spares_.empty()) return {};
        BlockResult spare = std::move(spares_.back());
        spares_.pop_back();
        return spare;
    }

    // Waits for the block, then hands it over; false ends the scan.
    bool Deliver(size_t index, ScanSummary& summary, const BatchReceiver& onBatch) {
        BlockResult& block = blocks_[index];
        {
            std::unique_lock lock(mutex_);
            blockReady_.wait(lock, [&] { return block.ready || Stopping(); });
            delivered_ = index;
            windowMoved_.notify_one();
            if (!block.ready) return summary.cancelled = true, false;
        }
        if (block.error) return summary.readError = block.error, false;
        summary.matchedLines += int64_t(block.lines.size());
        summary.resumeLine += block.lineCount;
        if (block.ownedEnd > summary.resumeOffset) summary.resumeOffset = block.ownedEnd;
        // A reported last line without '\n' is where a later scan starts again.
        if (block.lineCount > 0 && block.ownedEnd == range_.end && !options_.leavePartialLine && EndsOpen()) {
            summary.resumeLine -= 1;
            summary.resumeOffset = partialLineStart_;
        }
        const ScanBatch batch{block.lines, block.text.Span(), summary.resumeOffset, options_.rowPrefix.size(),
                              options_.rowSuffix.size(), block.laidOut};
        if (!onBatch(batch)) return summary.cancelled = true, false;
        return !cancel_.load(std::memory_order_relaxed) || (summary.cancelled = true, false);
    }

    bool EndsOpen() const { return partialLineStart_ >= 0; }

    void Work() {
        WorkBlocks();
        // The deliverer may wait on a block this worker will not scan now.
        std::lock_guard lock(mutex_);
        blockReady_.notify_all();
    }

    void WorkBlocks() {
        const std::unique_ptr<LineFinder> finder = makeFinder_();
        ReadBuffer buffer;
        for (;;) {
            // The next block is taken once it is inside the window, so that a
            // delivery wakes one worker, whichever it is.
            size_t index = 0;
            {
                std::unique_lock lock(mutex_);
                windowMoved_.wait(lock, [&] {
                    return next_ < delivered_ + window_ || next_ >= blockCount_ || Stopping();
                });
                if (Stopping() || next_ >= blockCount_) return;
                index = next_++;
            }
            BlockResult result = ScanBlock(*finder, buffer, index);
            size_t from = 0, to = 0;
            {
                std::lock_guard lock(mutex_);
                blocks_[index] = std::move(result);
                blocks_[index].scanned = true;
                from = sequenced_;
                Sequence();
                to = sequenced_;
            }
            // The blocks this one made numbered are this worker's until ready.
            for (size_t k = from; k < to; ++k) LayOut(blocks_[k]);
            if (from == to) continue;
            std::lock_guard lock(mutex_);
            for (size_t k = from; k < to; ++k) blocks_[k].ready = true;
            blockReady_.notify_one();
        }
    }

    // Gives each scanned block after the numbered ones its first line's
    // number, in file order (the mutex held).
    void Sequence() {
        for (; sequenced_ < blockCount_ && blocks_[sequenced_].scanned; ++sequenced_) {
            blocks_[sequenced_].firstLine = nextFirstLine_;
            nextFirstLine_ += blocks_[sequenced_].lineCount;
        }
    }

    void LayOut(BlockResult& block) {
        for (MatchedLine& line : block.lines) line.number += block.firstLine;
        if (options_.layOutRows && options_.keepText && !block.lines.empty())
            block.laidOut = options_.layOutRows(block.lines, block.text.Span());
    }

    BlockResult ScanBlock(LineFinder& finder, ReadBuffer& buffer, size_t index) {
        const ScanPiece& piece = plan_.pieces[index];
        if (piece.throughHole) return ScanLineThroughHoles(finder, buffer, piece);
        const OwnedLines owned =
            ReadOwnedLines(range_.fd, piece.linesBegin, piece.linesEnd, piece.begin, piece.end,
                           options_.leavePartialLine && piece.linesEnd == range_.end, buffer);
        BlockResult result = TakeSpare();
        result.error = owned.error;
        const std::string_view lines = owned.lines;
        if (owned.error || owned.offset < 0) return result;
        result.ownedEnd = owned.offset + int64_t(lines.size());
        if (lines.empty()) return result;  // only a last line without '\n', left for later
        BlockCollector collector(lines, owned.offset, options_, result);
        finder.MatchingLines(lines, collector);
        result.lineCount = collector.NumberLines();
        if (lines.back() != '\n') {
            const void* feed = memrchr(lines.data(), '\n', lines.size());
            std::lock_guard lock(mutex_);
            partialLineStart_ = owned.offset + (feed ? static_cast<const char*>(feed) - lines.data() + 1 : 0);
        }
        return result;
    }

    // The line is matched as ReadLineThroughHoles gives it, or, when it holds
    // NULs alone, as the scan's decision for such lines says.
    BlockResult ScanLineThroughHoles(LineFinder& finder, ReadBuffer& buffer, const ScanPiece& piece) {
        BlockResult result = TakeSpare();
        const LineThroughHoles line = ReadLineThroughHoles(range_.fd, *range_.holes, piece.begin, piece.end, buffer);
        if ((result.error = line.error)) return result;
        // A last line left open waits for more, as in a block.
        result.ownedEnd = !line.fed && options_.leavePartialLine ? piece.begin : piece.end;
        if (result.ownedEnd == piece.begin) return result;
        const std::string_view text(buffer.Data(), buffer.Size());
        BlockCollector collector(text, piece.begin, options_, result);
        if (!line.onlyNul) finder.MatchingLines(text, collector);
        else if (nulLinesMatch_) collector.Line(0, text.size() - line.fed);
        result.lineCount = collector.NumberLines();
        if (!line.fed) {
            std::lock_guard lock(mutex_);
            partialLineStart_ = piece.begin;
        }
        return result;
    }

    const FinderMaker& makeFinder_;
    ScanRange range_;
    ScanOptions options_;
    const std::atomic<bool>& cancel_;
    ScanPlan plan_;
    size_t blockCount_;
    bool nulLinesMatch_ = false;
    std::vector<BlockResult> blocks_;
    size_t threadCount_ = 1;
    size_t window_ = 3;
    size_t next_ = 0;  // the next block a worker takes
    std::mutex mutex_;
    std::condition_variable blockReady_;   // the deliverer waits here
    std::condition_variable windowMoved_;  // workers ahead of the window wait here
    std::vector<BlockResult> spares_;
    size_t delivered_ = 0;
    size_t sequenced_ = 0;  // the blocks before this one are numbered
    int64_t nextFirstLine_ = 0;
    bool stop_ = false;
    int64_t partialLineStart_ = -1;
};

}  // namespace

unsigned UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

ScanSummary ScanFile(std::shared_ptr<const Pattern> pattern, const ScanRange& range, const ScanOptions& options,
                     const std::atomic<bool>& cancel, const BatchReceiver& onBatch,
                     const ProgressReceiver& onProgress) {
    const FinderMaker makeMatcher = [&pattern] { return std::make_unique<LineMatcher>(pattern); };
    return ScanFile(makeMatcher, range, options, cancel, onBatch, onProgress);
}

ScanSummary ScanFile(const FinderMaker& makeFinder, const ScanRange& range, const ScanOptions& options,
                     const std::atomic<bool>& cancel, const BatchReceiver& onBatch,
                     const ProgressReceiver& onProgress) {
    ParallelScan scan(makeFinder, range, options, cancel);
    return scan.Run(onBatch, onProgress);
}

}  // namespace logscan
