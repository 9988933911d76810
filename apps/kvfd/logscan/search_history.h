// The prompts' search history, kept across runs in
// $XDG_STATE_HOME/kvfd/search_history (by default
// ~/.local/state/kvfd/search_history), oldest first, one entry a line with
// '\' , line feed and carriage return written as \\ \n \r. Up walks to older
// entries, Down back to newer ones.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace logscan {

class SearchHistory {
public:
    explicit SearchHistory(std::string path, size_t capacity = 200) : path_(std::move(path)), capacity_(capacity) {}
    static std::string DefaultPath();

    // A missing file is an empty history; false on a file that cannot be read.
    bool Load();
    // Written whole to a temporary file beside it, then renamed over it.
    bool Save() const;

    // The empty text and a repeat of the newest entry are not added; the
    // oldest go past the capacity. Browsing starts again from the newest.
    void Add(const std::string& entry);
    std::optional<std::string> Older();  // Up
    std::optional<std::string> Newer();  // Down; "" after the newest
    void Rewind() { cursor_ = entries_.size(); }

    const std::vector<std::string>& Entries() const { return entries_; }

private:
    std::string path_;
    size_t capacity_;
    std::vector<std::string> entries_;
    size_t cursor_ = 0;  // entries_.size(): not browsing
};

}  // namespace logscan
