// The search of a control: its pattern, range and start from the record,
// the scan over the control's own file, and the hit or miss written back.
// Events and host string calls may move the record, so it is located again
// after each.
#include "search/run_search.h"

#include <algorithm>
#include <cstring>

#include "control/class_indices.h"
#include "control/host_services.h"
#include "control/library_state.h"
#include "filestore/filestore.h"
#include "filestore/line_table.h"
#include "filestore/usable_cores.h"
#include "kv16/guards.h"
#include "kv16/kernel.h"
#include "kv16/user.h"
#include "search/block_scan.h"
#include "search/casefold.h"
#include "search/scan.h"

namespace {

// The control's open file as the scan reads it: positional reads, so no
// seek precedes a chunk and no other reader's position matters. The record
// is looked up at each call, never kept.
class ControlFileSource final : public ScanSource {
public:
    explicit ControlFileSource(HCTL control) : control_(control) {}

    LONG LineStartOf(LONG offset) override {
        const LONG line = LineFromOffset(control_, offset);
        const LONG* start = LineTableEntry(*Locate(control_), line);
        return start ? *start : offset;
    }
    LONG ReadAt(LONG base, BYTE* buffer, LONG count) override {
        const HFILE file = Locate(control_)->FileHandle;
        return file == HFILE_ERROR ? -1 : ReadFileAt(file, base, buffer, count);
    }

private:
    HCTL control_;
};

HWND ControlWindow(HCTL control) {
    const HWND hwnd = ControlWindowOf(control);
    Locate(control);
    return hwnd;
}

void InvalidateWithoutErase(HCTL control) {
    const HWND hwnd = ControlWindow(control);
    if (hwnd != 0) InvalidateRect(hwnd, nullptr, FALSE16);
}

// Narrows the start to the first allowed line and gives the offset where
// candidates must stop (0: no range).
LONG ApplyRange(ControlRecord& record) {
    if (record.MinLine == 0 || record.LastLine == 0) return 0;
    const LONG* first = LineTableEntry(record, record.MinLine);
    if (first && record.SelStart < *first) {
        record.SelStart = *first;
        record.SelLength = 0;
    }
    const LONG* pastLast = LineTableEntry(record, record.LastLine + 1);
    return pastLast ? *pastLast : record.TotalBytes;
}

// Stretches this long are searched on worker threads, in blocks of this size
// after a first block that the control's thread searches alone. Starting the
// threads costs about what a core scans in a few hundred microseconds, so
// the first block is long enough that a near hit (Find Next through sparse
// hits) pays for no thread at all, and a far one pays little against its scan.
constexpr LONG kLeastParallelStretch = LONG(16) << 20;
constexpr LONG kFirstBlock = LONG(4) << 20, kBlockBytes = LONG(1) << 20;
constexpr unsigned kMostSearchThreads = 16;

// Undecided unless the stretch is long and the machine has cores to spare.
BlockScanResult ScanLargeStretch(const ScanRequest& request, HFILE file) {
    const int64_t stop = request.findLimit > 0 ? std::min<int64_t>(int64_t(request.findLimit) + 1, request.totalBytes)
                                               : request.totalBytes;
    const unsigned threads = std::min(UsableCores(), kMostSearchThreads);
    if (threads < 2 || stop - request.start < kLeastParallelStretch || request.patternLength > kLongestBlockPattern)
        return {BlockScanOutcome::Undecided, 0};
    const BlockScanRequest blocks{file,          request.pattern, request.patternLength, request.caseSensitive,
                                  request.start, LONG(stop),      request.totalBytes};
    return ScanInBlocks(blocks, threads, kFirstBlock, kBlockBytes);
}

ScanResult Scan(HCTL control, const BYTE* pattern, WORD length, BYTE* buffer) {
    const ControlRecord& record = *Locate(control);
    // A negative start (the selection is never set so from outside) counts
    // as the start of the file, so the scan never begins before its chunk.
    ScanRequest request{pattern,
                        length,
                        record.FindCase != 0,
                        std::max<LONG>(record.SelStart, 0),
                        record.TotalBytes,
                        record.FindLimit};
    const BlockScanResult inBlocks = ScanLargeStretch(request, record.FileHandle);
    if (inBlocks.outcome != BlockScanOutcome::Undecided) return {inBlocks.outcome == BlockScanOutcome::Found, inBlocks.offset};
    ControlFileSource source(control);
    return ScanForward(request, source, buffer);
}

void ShowHit(HCTL control, LONG offset, WORD length) {
    ControlRecord* record = Locate(control);
    record->SelStart = offset;
    record->SelLength = length;
    LONG top = LineFromOffset(control, offset);
    record = Locate(control);
    top -= record->VisibleLines / 2;
    record->TopLineNumber = std::max(top, record->MinLine);
    FillReadBuffer(control, record->TopLineNumber);
    InvalidateWithoutErase(control);
    Locate(control)->RevealSelection = -1;
}

void ShowMiss(HCTL control) {
    ControlRecord* record = Locate(control);
    if (record->SelLength == 0) return;
    record->SelLength = 0;
    InvalidateWithoutErase(control);
}

}  // namespace

bool CharMatches(HCTL control, BYTE fileByte, BYTE patternByte) {
    return CharMatches(fileByte, patternByte, Locate(control)->FindCase != 0);
}

LONG RunSearch(HCTL control) {
    const ControlRecord* record = Locate(control);
    if (!record || record->FileHandle == HFILE_ERROR) return 0;
    // The search's own buffer: one moveable, zero-filled block for one call.
    kv16::LockedBlock buffer(GMEM_MOVEABLE | GMEM_ZEROINIT, kSearchChunkSize);
    if (!buffer) return ERR_OUT_OF_MEMORY;

    RaiseEvent(control, EVENT_SearchRequest);
    const HSZ findString = Locate(control)->FindString;
    const FARPTR text = findString != 0 ? LockHostString(findString) : 0;
    const char* pattern = static_cast<const char*>(FarToNative(text));
    if (!pattern || *pattern == '\0') {
        if (text) UnlockHostString(findString);
        Locate(control);
        return 0;
    }
    const size_t length = std::strlen(pattern);

    ControlRecord* current = Locate(control);
    const LONG startLine = LineFromOffset(control, current->SelStart);
    current = Locate(control);
    current->LineNumber = startLine;
    // The SearchRequest handler may have closed the file: nothing to scan then.
    ScanResult result{false, 0};
    if (current->FileHandle != HFILE_ERROR && LineTableEntries(*current)) {
        current->FindLimit = ApplyRange(*current);
        // A pattern beyond the 16-bit count cannot be compared whole.
        if (length <= 0xFFFF)
            result = Scan(control, reinterpret_cast<const BYTE*>(pattern), WORD(length), buffer.As<BYTE>());
    }
    // A failed read decides nothing: no hit is shown, the search completes
    // as a miss would, and the change reports the error.
    if (result.found) ShowHit(control, result.offset, WORD(length));
    else ShowMiss(control);

    RaiseEvent(control, EVENT_SearchComplete);
    UnlockHostString(findString);
    Locate(control);
    buffer.Free();
    return result.readFailed ? ERR_DEVICE_IO : 0;
}
