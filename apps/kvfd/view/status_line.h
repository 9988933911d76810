// What the status bar says, made from plain facts alone: the lines in view,
// how far through the file they reach, its size, the selection, what became
// of the file, follow mode and the last action's outcome.
#pragma once
#include <cstdint>
#include <string>

#include "file_stamp.h"

struct StatusFacts {
    std::string prompt;  // the open question's line; empty: none open
    bool fileNamed = false, loaded = false;
    // Of the loaded file (the whole file, of which the control may hold a window).
    int64_t totalLines = 0, totalBytes = 0;
    int64_t topLine = 0;
    int32_t visibleRows = 0;
    bool topCounted = true;    // false: the count has not reached the top line yet
    bool linesCounted = true;  // false while the count runs: totalLines is what it has counted
    int countedPercent = 100;
    int32_t selStart = 0, selLength = 0;
    int64_t lineNumber = 0;
    int32_t hitStart = -1;  // the last search hit and its line
    int64_t hitLine = 0;
    // Of the file under the name.
    bool following = false;
    FileChange change = FileChange::None;
    int64_t loadedSize = 0, sizeNow = 0;
    std::string results;  // the results view's filter and count; empty: closed
    std::string message;  // the last action's outcome
    // The case toggle of searches: shown while searches match case (off, the
    // default, says nothing).
    bool matchCase = false;
};

std::string StatusLine(const StatusFacts& facts);
// What the status bar says of the file's change ("" when nothing changed).
std::string DescribeChange(FileChange change, int64_t loadedSize, int64_t sizeNow, bool following);
// "truncated", "replaced", ...: what a change did to the file.
const char* WhatHappened(FileChange change);
