/*
 * Builds sparse files from a fixed table of layouts and, while a session reads them, makes chosen
 * ones longer or shorter. ChangeLine and ChangesOf write and parse one comment format, so a script
 * carries its own changes. A session makes the files its folder lacks and sets a read hook if it
 * has changes. AtRead matches the read's number against them and marks in applied_ what it has
 * done, and the destructor remakes the files so marked.
 */
#include "large_files.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "kv16/testing.h"

namespace kvfuzz {
namespace {

constexpr int64_t kMB = int64_t(1) << 20;

enum class Fill {
    Words,  // lines with the words the scripts search for
    Rows,   // numbered lines with none of them
    Pairs,  // "a\n" over and over: many short lines
};

struct Region {
    int64_t at, length;
    Fill fill;
};

struct LargeFileLayout {
    std::string_view name;
    int64_t size;
    std::vector<Region> regions;  // the rest is a hole (zeros)
};

// Stretches cross the 64 KB read blocks and the 4 MB a load thread takes.
// Some three thousand lines at most: a drag held outside the control
// scrolls it a line a message, and a script's pump lets that run to the far
// end, a scroll of the whole window each.
const std::vector<LargeFileLayout>& Layouts() {
    // The stretch at 4 * kMB - 2048 is 4096 bytes long, so 2048 bytes lie on each side of the 4 MB
    // mark. A file's last stretch starts at the file's size less its own length and so ends on the
    // last byte.
    static const std::vector<LargeFileLayout> layouts = {
        {"lines_9m.txt", 9 * kMB + 12345,
         {{0, 16384, Fill::Words}, {4 * kMB - 2048, 4096, Fill::Words}, {6 * kMB - 2048, 4096, Fill::Pairs},
          {9 * kMB + 12345 - 16384, 16384, Fill::Words}}},
        {"search_20m.txt", 20 * kMB + 777, {{0, 16384, Fill::Rows}, {20 * kMB + 777 - 8192, 8192, Fill::Words}}},
        {"exact_8m.txt", 8 * kMB, {{0, 16384, Fill::Words}, {8 * kMB - 4096, 4096, Fill::Words}}},
        {"under_8m.txt", 8 * kMB - 1, {{0, 16384, Fill::Words}, {8 * kMB - 1 - 4096, 4096, Fill::Words}}},
        {"zeros_9m.bin", 9 * kMB, {}},
    };
    return layouts;
}

const LargeFileLayout* LayoutOf(std::string_view name) {
    for (const LargeFileLayout& l : Layouts())
        if (l.name == name) return &l;
    return nullptr;
}

// Adds whole lines until the length is reached, then cuts the surplus, so the last line may end
// without a line feed. Rows are 11 bytes: for 16384 bytes, 1490 of them make 16390, and the cut
// leaves "row00" of the last.
std::string Filled(Fill fill, int64_t length) {
    std::string text;
    text.reserve(size_t(length) + 64);
    char line[64];
    for (unsigned n = 0; int64_t(text.size()) < length; ++n) {
        switch (fill) {
        case Fill::Words:
            std::snprintf(line, sizeof line, "line %u: the quick brown fox\tLINE 5 zz word x end\n", n);
            text += line;
            break;
        case Fill::Rows:
            std::snprintf(line, sizeof line, "row%07u\n", n);
            text += line;
            break;
        case Fill::Pairs: text += "a\n"; break;
        }
    }
    text.resize(size_t(length));
    return text;
}

bool WriteAt(int fd, const std::string& bytes, int64_t at) {
    return ::pwrite(fd, bytes.data(), bytes.size(), off_t(at)) == ssize_t(bytes.size());
}

// File changes use the system's calls only: they run inside the platform's
// read calls, on the load's worker threads too.
void Grow(const std::filesystem::path& path, int64_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && ::ftruncate(fd, info.st_size + bytes) == 0) {
        static const std::string tail = "grown: line 99 fox zz\n";
        // The added bytes are zeros up to the tail's 22 bytes of text: growing by 100 gives 78
        // zeros and the text, growing by 1 gives just its line feed.
        const int64_t n = std::min<int64_t>(bytes, int64_t(tail.size()));
        WriteAt(fd, tail.substr(tail.size() - size_t(n)), info.st_size + bytes - n);
    }
    ::close(fd);
}

void Shrink(const std::filesystem::path& path, int64_t bytes) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return;
    // Taking away more than the file holds leaves it empty instead of asking for a negative size.
    [[maybe_unused]] const int failed = ::truncate(path.c_str(), std::max<int64_t>(0, info.st_size - bytes));
}

}  // namespace

bool MakeLargeFile(std::string_view name, const std::filesystem::path& path) {
    const LargeFileLayout* layout = LayoutOf(name);
    if (!layout) return false;
    // O_TRUNC drops the old bytes first, so the holes read as zeros again even after a change
    // wrote there.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::ftruncate(fd, off_t(layout->size)) == 0;
    for (const Region& r : layout->regions) ok = ok && WriteAt(fd, Filled(r.fill, r.length), r.at);
    return ::close(fd) == 0 && ok;
}

std::string ChangeLine(const FileChange& change) {
    return "# fuzz change " + change.file + " at read " + std::to_string(change.atRead) +
           (change.kind == FileChange::Kind::Grow ? " grow " : " shrink ") + std::to_string(change.bytes);
}

std::vector<FileChange> ChangesOf(const std::string& script) {
    std::vector<FileChange> changes;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string hash, fuzz, change, at, read, kind;
        FileChange c;
        // Reading all nine words in one go drops ordinary script lines too: too few words, or no
        // number where one is due, fail the stream.
        if (!(words >> hash >> fuzz >> change >> c.file >> at >> read >> c.atRead >> kind >> c.bytes)) continue;
        if (hash != "#" || fuzz != "fuzz" || change != "change" || at != "at" || read != "read") continue;
        if (!LayoutOf(c.file) || c.atRead == 0 || c.bytes < 0 || (kind != "grow" && kind != "shrink")) continue;
        c.kind = kind == "grow" ? FileChange::Kind::Grow : FileChange::Kind::Shrink;
        changes.push_back(c);
    }
    return changes;
}

// applied_ takes its size from the field changes_, which is filled by then; this relies on the
// order in which the fields are declared.
LargeFileSession::LargeFileSession(std::filesystem::path folder, std::vector<FileChange> changes)
    : folder_(std::move(folder)), changes_(std::move(changes)), applied_(changes_.size(), false) {
    std::filesystem::create_directories(folder_);
    for (const LargeFileLayout& l : Layouts())
        if (!std::filesystem::exists(folder_ / l.name)) MakeLargeFile(l.name, folder_ / l.name);
    if (!changes_.empty())
        SetReadHook([](HFILE, unsigned n, void* self) { static_cast<LargeFileSession*>(self)->AtRead(n); }, this);
}

LargeFileSession::~LargeFileSession() {
    if (changes_.empty()) return;
    // The hook holds this object's address, so it must go before the object does.
    SetReadHook(nullptr, nullptr);
    for (size_t i = 0; i < changes_.size(); ++i)
        if (applied_[i]) MakeLargeFile(changes_[i].file, folder_ / changes_[i].file);
}

void LargeFileSession::AtRead(unsigned readNumber) {
    for (size_t i = 0; i < changes_.size(); ++i) {
        // A change is marked before it is made and so happens once at most; several due at one
        // read are all made, in list order.
        if (applied_[i] || changes_[i].atRead != readNumber) continue;
        applied_[i] = true;
        const std::filesystem::path path = folder_ / changes_[i].file;
        if (changes_[i].kind == FileChange::Kind::Grow) Grow(path, changes_[i].bytes);
        else Shrink(path, changes_[i].bytes);
    }
}

size_t LargeFileSession::Applied() const { return size_t(std::count(applied_.begin(), applied_.end(), true)); }

// The search goes on behind each prefix in the source text, so the folder just put in is never
// searched itself. Text without the prefix comes back unchanged.
std::string LargeFileSession::Resolve(const std::string& script) const {
    const std::string folder = folder_.string() + "/";
    std::string out;
    size_t from = 0;
    for (size_t at; (at = script.find(kLargePrefix, from)) != std::string::npos; from = at + kLargePrefix.size())
        out.append(script, from, at - from).append(folder);
    return out.append(script, from, std::string::npos);
}

}  // namespace kvfuzz
