// Platform extension: file windows. A program registers a byte range of a
// real file and gets a name for it; _lopen of that name opens the range as
// if it were a file of its own: _llseek and _lread/_hread/ReadFileAt count
// from the range's start, reads stop at its end, and _llseek to the end
// gives its size. So a control whose offsets are 32-bit can show any part
// of a file of any size.
//
// Only names handed out by RegisterFileWindow are honoured, while they are
// registered: text from outside (a name a user typed) cannot make a window,
// and every other name opens the file it names. A window's real file must
// be a regular file (a path, or /proc/self/fd/N to pin one the program has
// open); it is opened anew by each _lopen. A window on a descriptor is
// opened once, when it is registered: each _lopen then costs no walk of a
// path, and reads the file given whatever becomes of its name. A window
// already open keeps the range it was opened with when the name is moved
// or unregistered.
#pragma once
#include <cstdint>

#include "kv16/types.h"

// A length that runs to the file's end wherever that is when it is asked
// (a growing file's window grows with it).
constexpr int64_t FILE_WINDOW_TO_END = -1;

// The name of a new window on [start, start + length) of `path` (length
// FILE_WINDOW_TO_END: from start to the end); nullptr when path is null or
// empty, start is negative or length is negative and not FILE_WINDOW_TO_END.
// The text stays valid until the name is unregistered.
const char* RegisterFileWindow(const char* path, int64_t start, int64_t length);
// The same on the open file `fd`, which the platform duplicates (the caller
// may close its own); the handles opened through the name keep positions of
// their own. nullptr also when `fd` is not an open regular file.
const char* RegisterFileWindowOnDescriptor(int fd, int64_t start, int64_t length);
// Gives a registered name another range (for the opens that follow); false
// for a name that is not registered or a range refused as above.
BOOL MoveFileWindow(const char* name, int64_t start, int64_t length);
// Forgets the name; false when it was not registered.
BOOL UnregisterFileWindow(const char* name);
// How many names are registered (for leak checks).
size_t RegisteredFileWindows();
