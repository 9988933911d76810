/*
 * Keeps a table of line starts for a file and answers from it where a line starts and which line
 * holds an offset. Extend splits the bytes past the counted part into chunks, worker threads claim
 * and scan them in Work, and Merge joins the results in file order under lock_. Queries copy the
 * nearest entries under that lock and read the file after releasing it. Extend, Wait and Cancel
 * use workers_ without the lock, so their calls must not overlap.
 */
#include "line_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "background_turn.h"
#include "data_extents.h"
#include "line_scan.h"
#include "positional_read.h"
#include "worker_count.h"

namespace kvfd::sources {
namespace {

constexpr uint64_t kChunkBytes = uint64_t(64) << 20;  // claimed by one worker at a time
constexpr size_t kReadBytes = size_t(1) << 20;
// An append this small (a log's latest lines) is counted on the caller's
// thread: starting a thread would cost more than the count.
constexpr uint64_t kCountedInPlace = uint64_t(1) << 20;
}  // namespace

struct LineIndex::Chunk {
    uint64_t feeds = 0;
    std::vector<LineEntry> entries;  // lines counted from the chunk's start
};

// One run covers the bytes from the counted end to the file size seen by Extend. done and
// nextMerge are touched only under lock_; the atomics are shared without it.
struct LineIndex::Run {
    uint64_t begin, end;
    size_t chunks;
    std::atomic<size_t> nextChunk{0};
    std::map<size_t, Chunk> done;  // finished out of order, waiting for their turn
    size_t nextMerge = 0;
    std::atomic<bool> failed{false};  // a chunk could not be read: the rest cannot be merged
    std::atomic<unsigned> activeWorkers{0};
    std::atomic<bool> awaited{false};  // someone waits for the run: it does not wait for a load
};

LineIndex::LineIndex(int fd, unsigned threads)
    : fd_(::fcntl(fd, F_DUPFD_CLOEXEC, 0)), threads_(threads ? threads : WorkerCount()) {}

LineIndex::~LineIndex() {
    Cancel();
    if (fd_ >= 0) ::close(fd_);
}

LineIndex::Update LineIndex::Extend() {
    if (running_.load()) return Update::Busy;
    // running_ turns false before the last thread has returned, so the old threads are joined
    // before run_ is replaced.
    Join();
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
        std::lock_guard hold(lock_);
        error_ = std::strerror(fd_ < 0 ? EBADF : errno);
        return Update::Unchanged;
    }
    const uint64_t size = uint64_t(info.st_size);
    std::unique_lock hold(lock_);
    if (size < countedBytes_) return Update::Shrunk;
    if (size == countedBytes_) return Update::Unchanged;
    error_.clear();
    run_ = std::make_unique<Run>();
    run_->begin = countedBytes_;
    run_->end = size;
    // Rounds up: 130 MiB to count gives three chunks, of 64, 64 and 2 MiB.
    run_->chunks = size_t((size - countedBytes_ + kChunkBytes - 1) / kChunkBytes);
    readBytes_ = 0;
    targetBytes_ = size;
    cancel_ = false;
    running_ = true;
    const bool inPlace = size - countedBytes_ <= kCountedInPlace;
    const unsigned count = inPlace ? 1 : unsigned(std::min<size_t>(threads_, run_->chunks));
    run_->activeWorkers = count;
    if (inPlace) {
        hold.unlock();  // Work merges under the lock
        Work(*run_);
        return Update::Started;
    }
    for (unsigned t = 0; t < count; ++t)
        workers_.emplace_back([this, run = run_.get()] {
            // A cancelled worker still goes through Work, because only there does it sign off from
            // activeWorkers and let running_ fall.
            AwaitBackgroundTurn([this, run] { return cancel_.load() || run->awaited.load(); });
            Work(*run);
        });
    return Update::Started;
}

void LineIndex::Work(Run& run) {
    std::vector<char> buffer(size_t(std::min<uint64_t>(kReadBytes, run.end - run.begin)));
    // The stop flags are tested before a chunk is claimed. fetch_add hands each index to one
    // worker, and a claim past the last chunk simply ends the loop.
    for (size_t i; !cancel_.load() && !run.failed.load() && (i = run.nextChunk.fetch_add(1)) < run.chunks;) {
        const uint64_t begin = run.begin + i * kChunkBytes;
        Chunk chunk;
        if (!ScanChunk(begin, std::min(run.end, begin + kChunkBytes), buffer, chunk)) {
            std::lock_guard hold(lock_);
            // nextMerge cannot pass the chunk that is lacking, so the other workers stop claiming.
            run.failed = true;
            if (error_.empty() && !cancel_.load()) error_ = "the file could not be read to its end";
            break;
        }
        Merge(run, i, std::move(chunk));
    }
    if (run.activeWorkers.fetch_sub(1) == 1) running_ = false;  // the last one out
}

bool LineIndex::ScanChunk(uint64_t begin, uint64_t end, std::vector<char>& buffer, Chunk& out) {
    EntryCollector collector(begin);
    uint64_t data = 0;
    for (const Extent& extent : DataExtents(fd_, begin, end)) {
        for (uint64_t at = extent.begin; at < extent.end; at += buffer.size()) {
            if (cancel_.load(std::memory_order_relaxed)) return false;
            const size_t n = size_t(std::min<uint64_t>(buffer.size(), extent.end - at));
            if (!ReadExactly(fd_, buffer.data(), n, at)) return false;
            collector.Feed(buffer.data(), n, at);
            readBytes_.fetch_add(n, std::memory_order_relaxed);
            data += n;
        }
    }
    // A chunk adds its full length in the end: with 10 MiB of data in 64 MiB, the remaining 54 are
    // added here.
    readBytes_.fetch_add(end - begin - data, std::memory_order_relaxed);  // the holes, skipped
    out.feeds = collector.LineFeeds();
    out.entries = std::move(collector.Entries());
    return true;
}

// Chunks may finish in any order. If chunk 1 comes first it stays in done and nothing is counted;
// when chunk 0 arrives both are taken in one pass, so countedBytes_ never covers a gap.
void LineIndex::Merge(Run& run, size_t index, Chunk chunk) {
    std::lock_guard hold(lock_);
    run.done.emplace(index, std::move(chunk));
    for (auto next = run.done.find(run.nextMerge); next != run.done.end(); next = run.done.find(run.nextMerge)) {
        for (const LineEntry& e : next->second.entries) entries_.push_back({e.offset, feeds_ + e.line});
        feeds_ += next->second.feeds;
        countedBytes_ = std::min(run.end, run.begin + (run.nextMerge + 1) * kChunkBytes);
        run.done.erase(next);
        ++run.nextMerge;
    }
    char last = '\n';
    if (countedBytes_ > 0 && !ReadExactly(fd_, &last, 1, countedBytes_ - 1)) last = 0;
    endsInFeed_ = last == '\n';
}

void LineIndex::Cancel() {
    cancel_ = true;
    WakeBackgroundScans();
    Join();
    std::lock_guard hold(lock_);
    if (run_ && countedBytes_ < run_->end && error_.empty()) error_ = "cancelled";
}

void LineIndex::Wait() {
    if (run_) run_->awaited = true;
    WakeBackgroundScans();
    Join();
}

void LineIndex::Join() {
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}

IndexProgress LineIndex::Progress() const {
    std::lock_guard hold(lock_);
    IndexProgress p;
    p.countedBytes = countedBytes_;
    // Text after the last feed is a line too: one feed followed by text gives 2 lines, one feed at
    // the very end gives 1, an empty file 0.
    p.countedLines = feeds_ + (endsInFeed_ ? 0 : 1);
    p.readBytes = readBytes_.load();
    p.targetBytes = targetBytes_.load();
    p.running = running_.load();
    p.error = error_;
    return p;
}

std::vector<LineEntry> LineIndex::Entries() const {
    std::lock_guard hold(lock_);
    return entries_;
}

LineIndex::Around LineIndex::Nearest(uint64_t value, uint64_t LineEntry::*field) const {
    std::lock_guard hold(lock_);
    // The search needs entries_ in rising order of the field. The first entry is {0, 0} and no
    // unsigned value is below 0, so after is never begin() and after - 1 exists.
    const auto after = std::upper_bound(entries_.begin(), entries_.end(), value,
                                        [field](uint64_t v, const LineEntry& e) { return v < e.*field; });
    return {*(after - 1), after == entries_.end() ? std::nullopt : std::optional<LineEntry>(*after), countedBytes_,
            feeds_};
}

std::optional<uint64_t> LineIndex::LineStart(uint64_t line) const {
    const Around around = Nearest(line, &LineEntry::line);
    // Line `feeds` starts after the last line feed counted: at the counted end, or a last line without one.
    if (line > around.feeds) return std::nullopt;
    const uint64_t scanEnd = around.next ? around.next->offset : around.countedBytes;
    return AfterNthLineFeed(fd_, around.from.offset, scanEnd, line - around.from.line);
}

std::optional<uint64_t> LineIndex::LineOf(uint64_t offset) const {
    const Around around = Nearest(offset, &LineEntry::offset);
    if (offset > around.countedBytes) return std::nullopt;
    // Between two entries one line apart there is nothing to count: a long line.
    if (around.next && around.next->line == around.from.line + 1) return around.from.line;
    std::optional<uint64_t> line;
    if (const auto near = NearerThanEntry(around.from, offset)) {
        const auto feeds = near->offset == offset ? std::optional<uint64_t>(0)
                           : near->offset < offset ? CountLineFeedsIn(fd_, near->offset, offset)
                                                   : CountLineFeedsIn(fd_, offset, near->offset);
        if (feeds) line = near->offset <= offset ? near->line + *feeds : near->line - *feeds;
    } else if (const auto feeds = CountLineFeedsIn(fd_, around.from.offset, offset)) {
        line = around.from.line + *feeds;
    }
    if (line) KeepAnswer({offset, *line});
    return line;
}

// from lies at or before offset. With from at 1000 and offset 9000, an answer at 10000 is 1000
// away and beats one at 2000; one at 18000 is farther than from and is passed over.
std::optional<LineEntry> LineIndex::NearerThanEntry(const LineEntry& from, uint64_t offset) const {
    const auto apart = [offset](const LineEntry& e) { return e.offset > offset ? e.offset - offset : offset - e.offset; };
    std::lock_guard hold(lock_);
    std::optional<LineEntry> nearest;
    for (const LineEntry& answer : answers_)
        if (answer.offset >= from.offset && apart(answer) < offset - from.offset && (!nearest || apart(answer) < apart(*nearest)))
            nearest = answer;
    return nearest;
}

// The oldest answer makes room; one already kept moves to the latest place.
void LineIndex::KeepAnswer(const LineEntry& answer) const {
    std::lock_guard hold(lock_);
    std::erase_if(answers_, [&](const LineEntry& e) { return e.offset == answer.offset; });
    if (answers_.size() == kAnswersKept) answers_.erase(answers_.begin());
    answers_.push_back(answer);
}

}  // namespace kvfd::sources
