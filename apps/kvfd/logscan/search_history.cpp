/*
 * Keeps a list of entries in memory and moves it to and from a text file, one escaped entry a
 * line. Load replaces the list, Add appends to it, and Save writes a complete new copy before the
 * old file is replaced. Browsing moves a cursor between 0 and the list's size. Load and Add both
 * put it back past the newest entry, because they change what its positions mean.
 */
#include "search_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "xdg_paths.h"

namespace logscan {
namespace {

// The backslash is doubled as well, so that an entry holding a backslash and an n does not come
// back as a line feed.
std::string Escape(const std::string& entry) {
    std::string out;
    for (const char c : entry) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::string Unescape(const std::string& line) {
    std::string out;
    for (size_t k = 0; k < line.size(); ++k) {
        // A backslash that ends the line has no partner and is kept as it is.
        if (line[k] != '\\' || k + 1 == line.size()) {
            out += line[k];
            continue;
        }
        const char next = line[++k];
        // An unknown pair just loses its backslash, which is also how a doubled one becomes
        // single.
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

// Makes every folder above `path` that is missing (mode 0700, as XDG asks).
bool MakeParents(const std::string& path) {
    // Starting at 1 skips the root: /a/b/c makes /a and /a/b, while c is left to be the file.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool WriteAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return false;
        // A write may take only part of the text, so the next one goes on from there.
        done += size_t(wrote);
    }
    return true;
}

}  // namespace

std::string SearchHistory::DefaultPath() { return XdgFile("XDG_STATE_HOME", ".local/state", "search_history"); }

bool SearchHistory::Load() {
    entries_.clear();
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        cursor_ = 0;
        return errno == ENOENT;
    }
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) entries_.push_back(Unescape(line));
    }
    // Drops from the front: 205 entries with capacity 200 lose the 5 oldest.
    if (entries_.size() > capacity_) entries_.erase(entries_.begin(), entries_.end() - ptrdiff_t(capacity_));
    Rewind();
    return !in.bad();
}

bool SearchHistory::Save() const {
    if (!MakeParents(path_)) return false;
    std::string text;
    for (const std::string& entry : entries_) text += Escape(entry) + '\n';
    const std::string temporary = path_ + ".tmp" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The data must reach the disk before the rename, or a crash could leave the real name on an
    // incomplete file.
    const bool written = WriteAll(fd, text) && fsync(fd) == 0;
    if (close(fd) != 0 || !written || rename(temporary.c_str(), path_.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

void SearchHistory::Add(const std::string& entry) {
    if (!entry.empty() && (entries_.empty() || entries_.back() != entry)) {
        entries_.push_back(entry);
        if (entries_.size() > capacity_) entries_.erase(entries_.begin());
    }
    Rewind();
}

std::optional<std::string> SearchHistory::Older() {
    if (cursor_ == 0) return std::nullopt;
    return entries_[--cursor_];
}

std::optional<std::string> SearchHistory::Newer() {
    if (cursor_ >= entries_.size()) return std::nullopt;
    // With 3 entries and the cursor at 2, this moves to 3 and gives the empty text; the next call
    // gives nothing.
    return ++cursor_ == entries_.size() ? std::string() : entries_[cursor_];
}

}  // namespace logscan
