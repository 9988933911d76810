// Loading: open, count the line feeds, index the lines, set totals, view
// and scroll ranges. The file is never held whole: a small file or a stream
// is read twice in buffer-sized chunks (count, then index); a large file is
// read once on worker threads into room that becomes the table, what it
// gains meanwhile is read in turn, and any sign that it did not read whole
// (a failed or short read) leaves the load to the two sequential passes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "control/class_indices.h"
#include "control/host_services.h"
#include "control/library_state.h"
#include "filestore/filestore.h"
#include "filestore/line_feed_scan.h"
#include "filestore/one_pass_index.h"
#include "filestore/usable_cores.h"
#include "kv16/kernel.h"
#include "kv16/user.h"

namespace {

constexpr int64_t kLargestOffset = INT32_MAX;
constexpr UINT kReadFailed = UINT(-1);
// Seekable files from this size on are read once, by a thread for every
// this many bytes (as the cores allow).
constexpr LONG kOnePassFrom = LONG(8) << 20;
constexpr LONG kBytesPerThread = LONG(4) << 20;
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

// How many threads read a file of `size` bytes in one pass.
unsigned LoadThreads(LONG size) {
    return std::clamp<unsigned>(unsigned(size / kBytesPerThread), 1, std::min(UsableCores(), kMostLoadThreads));
}

// The size of a file that is read once, 0 for one that the sequential
// passes read (small or not seekable).
LONG OnePassSize(HFILE file) {
    const LONG size = _llseek(file, 0, SEEK_FROM_END);
    return size >= kOnePassFrom ? size : 0;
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

DWORD LineTableBytes(LONG lineFeeds) {
    const uint64_t bytes = (uint64_t(lineFeeds) + 3) * sizeof(LONG);
    return bytes > UINT32_MAX ? 0 : DWORD(bytes);
}

HGLOBAL AllocateLineTable(LONG lineFeeds) {
    const DWORD bytes = LineTableBytes(lineFeeds);
    return bytes ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes) : 0;
}

// What a load has read: the line feeds counted, the table (0 when it could
// not be had) and, after one pass, the index already in it and its bytes.
struct Counted {
    LONG lineFeeds = 0;
    HGLOBAL table = 0;
    bool indexed = false;
    LONG longestLine = 0;
    LONG bytes = 0;
};

// A file that grew while it was read once (a log being written) has what
// it gained read in turn, a few times, before the sequential passes take it.
constexpr int kOnePassTries = 4;

// Reads a large file once into room that becomes the table, as
// AllocateLineTable would have allocated it; false (nothing kept) when the
// sequential passes must read it instead.
bool LoadInOnePass(HFILE file, Counted* counted) {
    LONG size = OnePassSize(file);
    if (size == 0) return false;
    // Room for the lines the file could have, and as many again for what it may gain.
    const BlockRoom room = ReserveBlockRoom(DWORD(std::min<uint64_t>((uint64_t(size) * 2 + 3) * sizeof(LONG), UINT32_MAX)));
    if (!room.data) return false;
    // The room may reuse a freed table's pages: the entries the pass leaves alone are set here.
    static_cast<LONG*>(room.data)[0] = static_cast<LONG*>(room.data)[1] = 0;
    OnePassBytes bytes{0, size, 0};
    LONG longest = 0;
    for (int tries = 0; tries < kOnePassTries; ++tries) {
        OnePassIndex index;
        const OnePassEnd end = IndexInOnePass(file, bytes, LoadThreads(bytes.end - bytes.begin),
                                              static_cast<LONG*>(room.data), room.bytes / sizeof(LONG), &index,
                                              room.reusedBytes / sizeof(LONG));
        if (end == OnePassEnd::GaveWay) break;
        longest = std::max(longest, index.longest);
        if (end == OnePassEnd::Whole) {
            const DWORD tableBytes = LineTableBytes(index.lineFeeds);
            *counted = {index.lineFeeds, GlobalAllocFromRoom(GMEM_MOVEABLE | GMEM_ZEROINIT, tableBytes, room), true,
                        longest, bytes.end};
            return true;
        }
        size = _llseek(file, 0, SEEK_FROM_END);
        if (size <= bytes.end) break;  // it grew and shrank again
        bytes = {bytes.end, size, index.lineFeeds};
    }
    ReleaseBlockRoom(room);
    return false;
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

    // The handler may have read the file (SelText, a copy), so the
    // sequential passes start from a seek like every other reader.
    Counted counted;
    if (!LoadInOnePass(file, &counted)) {
        CountResult count{0, PassEnd::Complete};
        if (_llseek(file, 0, SEEK_FROM_START) == 0) count = CountLineFeeds(file, buffer);
        if (count.end != PassEnd::Complete) return EndFailedLoad(control, count.end);
        counted = {count.lineFeeds, AllocateLineTable(count.lineFeeds)};
    }
    if (counted.table == 0) {
        AbandonLoad(control);
        RaiseEvent(control, EVENT_LoadComplete);
        return ERR_OUT_OF_MEMORY;
    }
    const LONG lineFeeds = counted.lineFeeds;
    const FARPTR tableFar = GlobalLock(counted.table);
    LONG* table = static_cast<LONG*>(FarToNative(tableFar));
    record = Locate(control);
    record->LineTableHandle = counted.table;
    record->LineTable = tableFar;

    IndexResult indexed{lineFeeds + 1, counted.bytes, counted.longestLine};
    if (!counted.indexed) {
        indexed = {1, 0, 0};
        if (_llseek(file, 0, SEEK_FROM_START) == 0) indexed = IndexLines(file, buffer, table, lineFeeds);
    }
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
