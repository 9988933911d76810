// A sparse line index of a whole file of any size: an entry every few
// thousand lines, built on worker threads in the background (the holes of
// a sparse file skipped), extended by reading only what was appended, and
// asked while it is built about the part counted so far.
#pragma once
#include <atomic>
#include <memory>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "line_entries.h"

namespace kvfd::sources {

struct IndexProgress {
    uint64_t countedBytes = 0;  // the file's first bytes, indexed
    uint64_t countedLines = 0;  // lines that start in them (a last line without a feed counts)
    uint64_t readBytes = 0;     // bytes of this run read so far, in any order (for progress)
    uint64_t targetBytes = 0;   // where this run ends
    bool running = false;
    std::string error;  // why the last run stopped early ("" when it did not)
};

class LineIndex {
public:
    // Indexes the open file `fd` (duplicated; the caller keeps its own).
    explicit LineIndex(int fd, unsigned threads = 0);
    ~LineIndex();  // cancels and waits
    LineIndex(const LineIndex&) = delete;
    LineIndex& operator=(const LineIndex&) = delete;

    enum class Update { Started, Busy, Unchanged, Shrunk };
    // Indexes what the file holds past the counted part, in the background
    // (a small append at once, on the calling thread).
    // Shrunk: the file is now smaller than the counted part (make a new index).
    Update Extend();
    void Cancel();
    void Wait();
    IndexProgress Progress() const;

    // The offset where 0-based `line` starts; nullopt past the counted part.
    std::optional<uint64_t> LineStart(uint64_t line) const;
    // The 0-based line that holds byte `offset`; nullopt past the counted part.
    // The last few answers are kept: a viewer asks again and again about a
    // few offsets (its top line, the selection's start), each near where it
    // was, which then cost the bytes between them alone.
    std::optional<uint64_t> LineOf(uint64_t offset) const;
    // The entries so far (for tests and an overview).
    std::vector<LineEntry> Entries() const;

private:
    struct Chunk;
    struct Run;
    void Work(Run& run);
    bool ScanChunk(uint64_t begin, uint64_t end, std::vector<char>& buffer, Chunk& out);
    void Merge(Run& run, size_t index, Chunk chunk);
    // The entry at or before `value` (of the entries' `field`), the one
    // after it, and the counted part, all as of one moment.
    struct Around {
        LineEntry from;
        std::optional<LineEntry> next;
        uint64_t countedBytes, feeds;
    };
    Around Nearest(uint64_t value, uint64_t LineEntry::*field) const;
    // Where the count from the entry `from` to `offset` may start instead:
    // the kept answer nearest to offset, when it lies between them or closer.
    std::optional<LineEntry> NearerThanEntry(const LineEntry& from, uint64_t offset) const;
    void KeepAnswer(const LineEntry& answer) const;
    void Join();

    int fd_;
    unsigned threads_;
    mutable std::mutex lock_;
    std::vector<LineEntry> entries_{{0, 0}};
    uint64_t countedBytes_ = 0, feeds_ = 0;
    bool endsInFeed_ = true;  // the counted part is empty or ends with a line feed
    std::string error_;
    static constexpr size_t kAnswersKept = 4;
    mutable std::vector<LineEntry> answers_;  // {offset, line feeds before it}, the latest last
    std::atomic<uint64_t> readBytes_{0}, targetBytes_{0};
    std::atomic<bool> running_{false}, cancel_{false};
    std::unique_ptr<Run> run_;
    std::vector<std::thread> workers_;
};

}  // namespace kvfd::sources
