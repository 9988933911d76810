// Loading: open, count the line feeds, index the lines, set totals, view
// and scroll ranges. The file is read twice and never held whole: in
// buffer-sized chunks, or for a large file in ranges on worker threads that
// must agree with each other and with the file's end, else the sequential
// passes decide.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "control/class_indices.h"
#include "control/host_services.h"
#include "control/library_state.h"
#include "filestore/filestore.h"
#include "filestore/line_feed_scan.h"
#include "filestore/range_index.h"
#include "filestore/usable_cores.h"
#include "kv16/kernel.h"
#include "kv16/user.h"

namespace {

constexpr int64_t kLargestOffset = INT32_MAX;
constexpr UINT kReadFailed = UINT(-1);
// Files from this size on are read by several threads, each range at least this long.
constexpr LONG kLeastRangeBytes = LONG(4) << 20;
constexpr unsigned kMostLoadThreads = 16;

enum class PassEnd { Complete, ReadFailed, TooLarge };

// One chunk into the buffer: its byte count, or kReadFailed.
UINT ReadChunk(HFILE file, BYTE* buffer) { return _lread(file, buffer, kReadBufferBytes); }

struct CountResult {
    LONG lineFeeds;
    PassEnd end;
};

// A stream that gives bytes past the largest offset (a device that never
// ends) cannot be indexed: its offsets would not fit.
CountResult CountLineFeeds(HFILE file, BYTE* buffer) {
    int64_t base = 0, count = 0;
    for (;;) {
        const UINT got = ReadChunk(file, buffer);
        if (got == kReadFailed) return {0, PassEnd::ReadFailed};
        if (got > kLargestOffset - base) return {0, PassEnd::TooLarge};
        count += int64_t(linefeed::Count(buffer, got));
        base += got;
        if (got < kReadBufferBytes) break;
    }
    return {LONG(count), PassEnd::Complete};
}

struct IndexResult {
    LONG nextLine;     // L: one past the last line started
    LONG indexed;      // B: bytes indexed
    LONG longestLine;  // W
    PassEnd end = PassEnd::Complete;
};

// Fills the line starts, entries 2..lineFeeds + 1 at most. A file that grew
// between the passes is indexed up to its first uncounted line feed (or the
// largest offset), one that shrank up to its end.
IndexResult IndexLines(HFILE file, BYTE* buffer, LONG* table, LONG lineFeeds) {
    IndexResult r{1, 0, 0};
    linefeed::IndexCursor cursor{table + 2, table + 2 + lineFeeds, 0, 0};
    for (bool more = true; more;) {
        const UINT read = ReadChunk(file, buffer);
        if (read == kReadFailed) {
            r.end = PassEnd::ReadFailed;
            break;
        }
        const UINT got = UINT(std::min<int64_t>(read, kLargestOffset - r.indexed));
        const size_t used = linefeed::Index(buffer, got, r.indexed, cursor);
        r.indexed += LONG(used);
        if (used < got) break;  // an uncounted line feed: no entry left for it
        more = got == kReadBufferBytes;
    }
    r.nextLine = LONG(cursor.next - table) - 1;
    r.longestLine = cursor.longest;
    return r;
}

// How many threads load a file of `size` bytes: 1 reads it sequentially.
unsigned LoadThreads(LONG size) {
    const unsigned cores = UsableCores();
    return std::clamp<unsigned>(unsigned(size / kLeastRangeBytes), 1, std::min(cores, kMostLoadThreads));
}

// The size of a file that several threads may read, 0 for one that is
// read sequentially (small or not seekable).
LONG ParallelLoadSize(HFILE file) {
    const LONG size = _llseek(file, 0, SEEK_FROM_END);
    return size > 0 && LoadThreads(size) > 1 ? size : 0;
}

// The closing entry (the file length) and, after a file that shrank, the
// unused entries behind it.
void CloseEntries(LONG* table, LONG lineFeeds, const IndexResult& r) {
    for (LONG k = r.nextLine + 1; k <= lineFeeds + 2; ++k) table[k] = r.indexed;
}

// The index cannot be had: the load ends with no file, as after a close,
// and with totals that describe no file rather than the previous one.
void AbandonLoad(HCTL control) {
    CloseFile(control);
    ControlRecord* record = Locate(control);
    record->TotalLines = 0;
    record->TotalBytes = 0;
    record->MaxLine = 0;
    record->MinLine = 1;
    record->LastLine = 0;
}

// A pass that could not read the file ends the load as after a failed
// open; the reason of a refused stream stays for the front ends.
LONG EndFailedLoad(HCTL control, PassEnd end) {
    if (end == PassEnd::TooLarge) NoteFileTooLarge();
    AbandonLoad(control);
    RaiseEvent(control, EVENT_LoadComplete);
    return end == PassEnd::TooLarge ? ERR_INVALID_PROPERTY_VALUE : ERR_DEVICE_IO;
}

HGLOBAL AllocateLineTable(LONG lineFeeds) {
    const uint64_t bytes = (uint64_t(lineFeeds) + 3) * sizeof(LONG);
    if (bytes > UINT32_MAX) return 0;
    return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(bytes));
}

void SetScrollRanges(HCTL control, LONG longestLine) {
    const HWND window = ControlWindowOf(control);
    const WORD bars = Locate(control)->ScrollBars;
    if (bars == 1 || bars == 3) {
        // The bar holds 16 bits; longer lines stop at its largest value.
        SetScrollRange(window, SB_HORZ, 0, int16_t(std::min<LONG>(longestLine, INT16_MAX)), TRUE16);
    }
    if (bars == 2 || bars == 3) SetVerticalScrollRange(control);
}

}  // namespace

LONG LoadFile(HCTL control) {
    ControlRecord* record = Locate(control);
    if (!record) return ERR_OUT_OF_MEMORY;
    BYTE* buffer = static_cast<BYTE*>(FarToNative(record->ReadBuffer));
    if (!buffer) return ERR_OUT_OF_MEMORY;  // only when the created message could not get it
    const char* path = static_cast<const char*>(FarToNative(HostStringText(record->FileName)));
    const HFILE file = path ? _lopen(path, OF_READ | OF_SHARE_DENY_NONE) : HFILE_ERROR;
    record = Locate(control);
    record->FileHandle = file;
    if (file == HFILE_ERROR) return ERR_INVALID_PROPERTY_VALUE;

    RaiseEvent(control, EVENT_LoadStart);
    // A handler that set FileName again has loaded (or closed) in our
    // place: either no file is open or the index already exists (the file
    // handle alone may have been handed out again).
    record = Locate(control);
    if (record->FileHandle != file || record->LineTableHandle != 0) return 0;

    // Large files are counted in ranges; a file that did not read alike
    // throughout is counted again by the sequential pass. The handler may
    // have read the file (SelText, a copy), so that pass starts from a seek
    // like every other reader.
    const LONG parallelSize = ParallelLoadSize(file);
    std::vector<FileRange> ranges;
    CountResult counted{0, PassEnd::Complete};
    bool inRanges = false;
    if (parallelSize > 0) {
        ranges = SplitFile(parallelSize, LoadThreads(parallelSize));
        inRanges = CountRanges(file, parallelSize, ranges, &counted.lineFeeds);
    }
    if (!inRanges && _llseek(file, 0, SEEK_FROM_START) == 0) counted = CountLineFeeds(file, buffer);
    if (counted.end != PassEnd::Complete) return EndFailedLoad(control, counted.end);
    const LONG lineFeeds = counted.lineFeeds;
    const HGLOBAL tableHandle = AllocateLineTable(lineFeeds);
    if (tableHandle == 0) {
        AbandonLoad(control);
        RaiseEvent(control, EVENT_LoadComplete);
        return ERR_OUT_OF_MEMORY;
    }
    const FARPTR tableFar = GlobalLock(tableHandle);
    LONG* table = static_cast<LONG*>(FarToNative(tableFar));
    record = Locate(control);
    record->LineTableHandle = tableHandle;
    record->LineTable = tableFar;

    // The sequential pass rewrites every entry that ranges may have written.
    IndexResult indexed{1, 0, 0};
    if (inRanges && IndexRanges(file, parallelSize, ranges, table, &indexed.longestLine))
        indexed = {lineFeeds + 1, parallelSize, indexed.longestLine};
    else if (_llseek(file, 0, SEEK_FROM_START) == 0)
        indexed = IndexLines(file, buffer, table, lineFeeds);
    if (indexed.end != PassEnd::Complete) return EndFailedLoad(control, indexed.end);
    CloseEntries(table, lineFeeds, indexed);

    record = Locate(control);
    record->TotalLines = indexed.nextLine - 1;
    if (table[indexed.nextLine] != indexed.indexed) ++record->TotalLines;
    record->TotalBytes = indexed.indexed;
    record->ShownTopLine = -1;
    record->TopLineNumber = 1;
    record->MaxLine = 0;
    record->LastLine = record->TotalLines;
    record->MinLine = 1;
    if (record->TopLineNumber > record->TotalLines) record->TopLineNumber = record->TotalLines;

    FillReadBuffer(control, Locate(control)->TopLineNumber);
    SetScrollRanges(control, indexed.longestLine);
    RaiseEvent(control, EVENT_LoadComplete);
    return 0;
}
