/*
 * Turns a set of plain facts into the one line of text the status bar shows, with no state of its
 * own. An open question replaces everything else; otherwise the view's part comes first, then the
 * file's, then results, case matching and the last message. Parts after the first bring their own
 * " | " and vanish whole when they have nothing to say.
 */
#include "status_line.h"

#include <algorithm>

namespace {

// A mouse selection sets LineNumber to its first line, a search to where it
// began: the hit's own line is remembered for it.
std::string SelectionPart(const StatusFacts& f) {
    if (f.selLength == 0) return "";
    const int64_t line = f.selStart == f.hitStart && f.hitLine > 0 ? f.hitLine : f.lineNumber;
    return " | Selection: line " + std::to_string(line) + ", " + std::to_string(f.selLength) + " bytes";
}

// While the whole file's lines are counted, the total is what was counted so
// far, and a view past that part has no line number yet.
std::string LinesPart(const StatusFacts& f) {
    const std::string counting = " (counting: " + std::to_string(f.countedPercent) + "% of the file)";
    // The top line's number is unknown here, so no range is given, only how far the count has
    // come.
    if (!f.topCounted) return "Lines past the " + std::to_string(f.totalLines) + " counted so far" + counting;
    const int64_t top = std::max<int64_t>(f.topLine, 1);
    const int64_t lastInView = top + std::max(f.visibleRows, 1) - 1;
    const int64_t last = f.linesCounted ? std::clamp<int64_t>(lastInView, top, f.totalLines) : lastInView;
    if (!f.linesCounted)
        return "Lines " + std::to_string(top) + "-" + std::to_string(last) + " of at least " +
               std::to_string(std::max(f.totalLines, last)) + counting;
    return "Lines " + std::to_string(top) + "-" + std::to_string(last) + " of " + std::to_string(f.totalLines) + " (" +
           std::to_string(last * 100 / f.totalLines) + "%)";
}

std::string ViewPart(const StatusFacts& f) {
    // This return also keeps LinesPart from dividing by a total of zero. While the count still
    // runs, zero only means that nothing has been counted yet, so the file is not called empty.
    if (f.totalLines <= 0 && f.linesCounted) return "Empty file";
    return LinesPart(f) + " | " + std::to_string(f.totalBytes) + " bytes" + SelectionPart(f);
}

std::string FilePart(const StatusFacts& f) {
    // Added whether or not a file is loaded, so a name whose file is gone or has just appeared is
    // still reported.
    const std::string change = DescribeChange(f.change, f.loadedSize, f.sizeNow, f.following);
    return std::string(f.following ? " | Following" : "") + (change.empty() ? "" : " | " + change);
}

}  // namespace

std::string StatusLine(const StatusFacts& f) {
    if (!f.prompt.empty()) return f.prompt;
    std::string text = f.loaded ? ViewPart(f) : f.fileNamed ? "No file" : "No file: drop one on the window or press Ctrl+O";
    text += FilePart(f);
    if (!f.results.empty()) text += " | " + f.results;
    if (f.matchCase) text += " | Match case";
    if (!f.message.empty()) text += " | " + f.message;
    return text;
}

const char* WhatHappened(FileChange change) {
    switch (change) {
    case FileChange::Shrunk: return "truncated";
    case FileChange::Replaced: return "replaced";
    case FileChange::Appeared: return "created";
    default: return "changed";
    }
}

std::string DescribeChange(FileChange change, int64_t loadedSize, int64_t sizeNow, bool following) {
    switch (change) {
    case FileChange::None: return "";
    case FileChange::Grown:
        // Growth is what following expects, so it goes unmentioned, and the empty string makes
        // FilePart drop the separator too. Otherwise 1000 bytes loaded and 1500 now reads as grown
        // by 500.
        return following ? "" : "file has grown by " + std::to_string(sizeNow - loadedSize) + " bytes: F5 reloads, F follows";
    case FileChange::Shrunk: return "file was truncated to " + std::to_string(sizeNow) + " bytes: F5 reloads";
    case FileChange::Gone: return following ? "file is gone: waiting for it" : "file is gone";
    case FileChange::Appeared: return "file now exists: F5 loads it";
    // A replaced file ends up here and reads "file was replaced: F5 reloads".
    default: return std::string("file was ") + WhatHappened(change) + ": F5 reloads";
    }
}
