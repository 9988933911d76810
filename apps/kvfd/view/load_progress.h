// How far the control's load of a file is, from the platform's read path:
// the reads of every thread add to one count; on the window thread, between
// its reads, the text is shown once the load has taken a while, and not more
// often than the screen needs. Nothing is sent to the control meanwhile.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "kv16/types.h"

class LoadProgress {
public:
    using Show = std::function<void(const std::string& text)>;
    struct Pace {
        std::chrono::milliseconds quietFor{500};  // no text for a load shorter than this
        std::chrono::milliseconds every{100};     // at most one text per this
    };

    // Installs the platform's read hooks until destroyed. `fileBytes` is the
    // size of the file before the load.
    LoadProgress(std::string name, int64_t fileBytes, Show show, Pace pace);
    LoadProgress(std::string name, int64_t fileBytes, Show show) : LoadProgress(std::move(name), fileBytes, std::move(show), Pace{}) {}
    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;
    ~LoadProgress();

    int64_t BytesRead() const { return read_.load(std::memory_order_relaxed); }
    // "Loading NAME (SIZE): P%", P of the bytes read so far against the
    // file's size before the load (never 100: the load ends first).
    static std::string Text(const std::string& name, int64_t fileBytes, int64_t bytesRead);

private:
    static void Counted(HFILE f, LONG bytes, void* self);
    static void Between(void* self);

    std::string name_;
    int64_t fileBytes_;
    Show show_;
    Pace pace_;
    std::chrono::steady_clock::time_point start_, lastShown_;
    bool shown_ = false;
    std::atomic<int64_t> read_{0};
};
