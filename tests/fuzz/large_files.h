// Large files for generated scripts: sparse, so that each costs little disk
// and little time to make, yet long enough for the one-pass load (8 MB on)
// and for searches on worker threads (16 MB stretches). Scripts name them
// "@large/NAME"; a session puts them in its own folder and puts that folder
// in the names. A script may also change one of them while the session
// reads (a comment line the session applies at a given read):
//   # fuzz change NAME at read N grow|shrink BYTES
// and the session makes the file as it was again afterwards.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kvfuzz {

inline constexpr std::string_view kLargePrefix = "@large/";

// lines_9m.txt: text lines in stretches across 9 MB, one of 2-byte lines;
// search_20m.txt: the scripts' words only near its end, 20 MB on;
// exact_8m.txt and under_8m.txt: either side of the one-pass size;
// zeros_9m.bin: no line feed at all.
inline constexpr std::array<std::string_view, 5> kLargeFiles = {
    "lines_9m.txt", "search_20m.txt", "exact_8m.txt", "under_8m.txt", "zeros_9m.bin"};

struct FileChange {
    enum class Kind { Grow, Shrink };
    std::string file;      // one of kLargeFiles
    unsigned atRead = 1;   // the session's read call, counted from 1
    Kind kind = Kind::Grow;
    int64_t bytes = 0;     // how much longer or shorter
};

std::string ChangeLine(const FileChange& change);
// The change lines of a script, in order; malformed ones are ignored.
std::vector<FileChange> ChangesOf(const std::string& script);

// For one session: makes the large files that are missing in `folder`,
// applies the script's changes at their reads (on whichever thread reads)
// and, when it ends, remakes the files it changed.
class LargeFileSession {
public:
    LargeFileSession(std::filesystem::path folder, std::vector<FileChange> changes);
    ~LargeFileSession();
    LargeFileSession(const LargeFileSession&) = delete;
    LargeFileSession& operator=(const LargeFileSession&) = delete;

    // The script with "@large/" replaced by the folder.
    std::string Resolve(const std::string& script) const;
    // How many changes were applied so far.
    size_t Applied() const;
    // The read hook's call: applies the changes due at this read.
    void AtRead(unsigned readNumber);

private:

    std::filesystem::path folder_;
    std::vector<FileChange> changes_;
    std::vector<bool> applied_;
};

// Makes `name` (one of kLargeFiles) at `path` as it starts out; false when
// the name is not one of them or the file cannot be written.
bool MakeLargeFile(std::string_view name, const std::filesystem::path& path);

}  // namespace kvfuzz
