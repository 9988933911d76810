// The viewer's watch over its file: the stamp of what the control loaded,
// what has happened to the file since, and follow mode (the view kept at the
// end while the file grows, as `tail -f`).
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "file_stamp.h"

// How often the viewer looks at its file (a stat and a 64-byte read).
constexpr unsigned kFilePollMs = 250;

struct FileWatch {
    FileStamp loaded;                      // the file as the control indexed it
    FileChange change = FileChange::None;  // since then, as of the last poll
    int64_t sizeNow = 0;
    bool following = false;
    int32_t pinnedTop = 0;        // the top line the view was put at the end with
    bool repositioning = false;   // the viewer itself loads or moves the view
    bool endPressed = false;      // the last key was End: End again follows
    std::chrono::steady_clock::time_point nextFollowLoad{};
    std::chrono::milliseconds lastLoad{0};
};

// What the status bar says of the file's change ("" when nothing changed).
std::string DescribeChange(FileChange change, int64_t loadedSize, int64_t sizeNow, bool following);
