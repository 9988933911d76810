// Loading: open, count the line feeds, index the lines, set totals, view
// and scroll ranges. The file is read twice in buffer-sized chunks and
// never held whole.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "control/class_tables.h"
#include "control/host_services.h"
#include "control/library_state.h"
#include "filestore/filestore.h"
#include "filestore/line_feed_scan.h"
#include "kv16/kernel.h"
#include "kv16/user.h"

namespace {

constexpr int64_t kLargestOffset = INT32_MAX;
constexpr UINT kReadFailed = UINT(-1);

// One chunk into the buffer: its byte count, 0 after a failed read (which
// ends the pass like the end of the file). The chunk is cut so that the
// offsets of the pass stay within 32 bits even if the file grew.
UINT ReadChunk(HFILE file, BYTE* buffer, int64_t base) {
    const UINT got = _lread(file, buffer, kReadBufferBytes);
    if (got == kReadFailed) return 0;
    return UINT(std::min<int64_t>(got, kLargestOffset - base));
}

LONG CountLineFeeds(HFILE file, BYTE* buffer) {
    int64_t base = 0, count = 0;
    for (;;) {
        const UINT got = ReadChunk(file, buffer, base);
        count += int64_t(linefeed::Count(buffer, got));
        base += got;
        if (got < kReadBufferBytes) break;
    }
    return LONG(count);
}

struct IndexResult {
    LONG nextLine;     // L: one past the last line started
    LONG indexed;      // B: bytes indexed
    LONG longestLine;  // W
};

// Fills the line starts, entries 2..lineFeeds + 1 at most. A file that grew
// between the passes is indexed up to its first uncounted line feed, one
// that shrank up to its end.
IndexResult IndexLines(HFILE file, BYTE* buffer, LONG* table, LONG lineFeeds) {
    IndexResult r{1, 0, 0};
    for (bool more = true; more;) {
        const UINT got = ReadChunk(file, buffer, r.indexed);
        LONG stoppedAt = -1;
        const bool whole = linefeed::ForEach(buffer, got, [&](size_t at) {
            if (r.nextLine > lineFeeds) {  // uncounted line feed: no entry left for it
                stoppedAt = LONG(at);
                return false;
            }
            const LONG start = r.indexed + LONG(at) + 1;
            table[r.nextLine + 1] = start;
            r.longestLine = std::max(r.longestLine, start - table[r.nextLine]);
            ++r.nextLine;
            return true;
        });
        if (!whole) {
            r.indexed += stoppedAt;
            return r;
        }
        r.indexed += LONG(got);
        more = got == kReadBufferBytes;
    }
    return r;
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

    // The handler may have read the file (SelText, a copy), so the count
    // starts from a seek like every other reader.
    const LONG lineFeeds = _llseek(file, 0, SEEK_FROM_START) == 0 ? CountLineFeeds(file, buffer) : 0;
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

    IndexResult indexed{1, 0, 0};
    if (_llseek(file, 0, SEEK_FROM_START) == 0) indexed = IndexLines(file, buffer, table, lineFeeds);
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
