/*
 * Turns the platform's read callbacks into an occasional progress text. Counted adds up the bytes,
 * Between decides by the clock whether a text is due and passes it to the callback, and both find
 * the object through the pointer given to the hooks.
 */
#include "load_progress.h"

#include <algorithm>
#include <cstdio>

#include "kv16/kernel.h"

namespace {

// A file large enough for the text to show is read once (a small one twice,
// counting then indexing, in less time than the text waits for).

std::string Size(int64_t bytes) {
    char text[32];
    if (bytes >= (int64_t(1) << 30)) std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / double(1 << 30));
    else if (bytes >= (int64_t(1) << 20)) std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / double(1 << 20));
    else std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
    return text;
}

}  // namespace

LoadProgress::LoadProgress(std::string name, int64_t fileBytes, Show show, Pace pace)
    : name_(std::move(name)), fileBytes_(fileBytes), show_(std::move(show)), pace_(pace),
      start_(std::chrono::steady_clock::now()) {
    // The hooks hold this address until the destructor clears them, so two of these objects must
    // not overlap in time.
    SetReadProgressHooks(&LoadProgress::Counted, &LoadProgress::Between, this);
}

LoadProgress::~LoadProgress() { SetReadProgressHooks(nullptr, nullptr, nullptr); }

std::string LoadProgress::Text(const std::string& name, int64_t fileBytes, int64_t bytesRead) {
    const int64_t expected = std::max<int64_t>(fileBytes, 1);
    // A small file read twice would come to 200 percent; the cap shows 99.
    const int64_t percent = std::min<int64_t>(bytesRead * 100 / expected, 99);
    return "Loading " + name + " (" + Size(fileBytes) + "): " + std::to_string(percent) + "%";
}

void LoadProgress::Counted(HFILE, LONG bytes, void* self) {
    static_cast<LoadProgress*>(self)->read_.fetch_add(bytes, std::memory_order_relaxed);
}

void LoadProgress::Between(void* self) {
    auto* p = static_cast<LoadProgress*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (now - p->start_ < p->pace_.quietFor) return;
    // The first text has no earlier one to keep its distance from.
    if (p->shown_ && now - p->lastShown_ < p->pace_.every) return;
    p->shown_ = true;
    p->lastShown_ = now;
    if (p->show_) p->show_(Text(p->name_, p->fileBytes_, p->BytesRead()));
}
