#include "display/line_render.h"

#include <algorithm>

#include "control/library_state.h"
#include "display/line_format.h"
#include "display/line_source.h"
#include "display/paint.h"
#include "drawkit/color.h"
#include "filestore/filestore.h"
#include "filestore/line_table.h"
#include "kv16/gdi.h"
#include "kv16/user.h"

namespace {

constexpr HostColor kDisabledGrey = 0x00C0C0C0;
// A row whose pixels could run outside these bounds is drawn from the
// bytes near the view instead, so that no 16-bit coordinate overflows.
constexpr LONG kSafeCoordinate = 30000;
// Glyphs can be this many times narrower than the average width; a row
// read for the purpose takes enough bytes to reach the right edge anyway.
constexpr LONG kNarrowGlyphFactor = 4;

struct RowGeometry {
    const RECT& textRect;
    LineMetrics metrics;
    LineFormat format;
    LONG scrollPixels;  // HScrollPos in pixels
    LONG columnsThatFit;
};

// Bytes of one row and where the first of them is drawn.
struct RowRun {
    LONG first;  // file offset of bytes[0]
    ByteRun run;
    LONG left;
};

LONG WidestAdvance(const RowGeometry& g) {
    return std::max<LONG>({1, g.metrics.widestGlyph, g.metrics.columnWidth, g.format.tabPixels});
}

// Visible text drops a final line feed and then a final carriage return,
// but only when the run reaches the line's end.
LONG VisibleLength(const RowRun& row, LONG lineEnd) {
    LONG length = row.run.length;
    if (row.first + length != lineEnd) return length;
    if (length > 0 && row.run.bytes[length - 1] == '\n') --length;
    if (length > 0 && row.run.bytes[length - 1] == '\r') --length;
    return length;
}

// A line too long for the worst case of its glyphs can still be drawn from
// its start when the bytes that surely stay in range already reach past
// the right edge: then nothing beyond them can show.
RowRun SafePrefixRun(HDC dc, LineBytes& source, const RowGeometry& g, LONG lineLeft, LONG lineStart) {
    const LONG safeBytes = std::min<LONG>((kSafeCoordinate - lineLeft) / WidestAdvance(g), 32767);
    const ByteRun prefix = source.Read(lineStart, lineStart + safeBytes);
    if (!prefix.bytes || prefix.length <= 0) return {lineStart, {nullptr, 0}, lineLeft};
    RECT rect{int16_t(lineLeft), g.textRect.top, g.textRect.right, g.textRect.bottom};
    const int16_t right = MeasureRun(dc, prefix.bytes, int16_t(prefix.length), rect, g.format);
    if (right <= g.textRect.right) return {lineStart, {nullptr, 0}, lineLeft};
    return {lineStart, prefix, lineLeft};
}

// The whole line when it sits in the ReadBuffer and its pixels stay in
// range; otherwise only the bytes that can reach the visible part,
// counting one byte per column from HScrollPos on.
RowRun RowRunOf(HDC dc, LineBytes& source, const RowGeometry& g, LONG hScrollPos, LONG lineStart,
                LONG lineEnd) {
    const LONG lineLeft = LONG(g.textRect.left) - g.scrollPixels;
    const LONG reach = (std::max<LONG>(hScrollPos, 0) + g.columnsThatFit + 1) * kNarrowGlyphFactor;
    const bool inRange = lineLeft >= -kSafeCoordinate;
    // 64 bits: a line of 2^31 - 1 bytes times any glyph width.
    const int64_t worstRight = int64_t(lineLeft) + int64_t(lineEnd - lineStart) * WidestAdvance(g);
    if (inRange && worstRight <= kSafeCoordinate) {
        const LONG end = source.Buffered(lineStart, lineEnd) ? lineEnd : std::min(lineEnd, lineStart + reach);
        return {lineStart, source.Read(lineStart, end), lineLeft};
    }
    if (inRange) {
        const RowRun prefix = SafePrefixRun(dc, source, g, lineLeft, lineStart);
        if (prefix.run.bytes) return prefix;
    }
    const LONG skipped = std::clamp<LONG>(hScrollPos, 0, lineEnd - lineStart);
    const LONG first = lineStart + skipped;
    const LONG window = (g.columnsThatFit + 1) * kNarrowGlyphFactor;
    const LONG left = LONG(g.textRect.left) - (hScrollPos - skipped) * g.metrics.columnWidth;
    if (left < -kSafeCoordinate) return {first, {nullptr, 0}, g.textRect.left};
    return {first, source.Read(first, std::min(lineEnd, first + window)), left};
}

void DrawSelectedRun(HDC dc, const char* bytes, int16_t length, const RECT& rect, const LineFormat& format,
                     const ControlRecord& record) {
    const int savedMode = SetBkMode(dc, OPAQUE);
    const COLORREF savedColor = SetBkColor(dc, ResolveColor(record.TextColor));
    DrawRun(dc, bytes, length, rect, format, record, record.FillColor);
    SetBkColor(dc, savedColor);
    SetBkMode(dc, savedMode);
}

// Ordinary, selected, ordinary; each segment starts where the measurement
// of the previous one ended, so tab stops count from each segment's edge.
void DrawSegments(HDC dc, const RowRun& row, LONG visible, RECT rect, const RowGeometry& g,
                  const ControlRecord& record) {
    const RowSegments split = SplitBySelection(row.first, row.first + visible, record.SelStart, record.SelLength);
    const LONG bounds[4] = {row.first, split.selectedFrom, split.selectedTo, row.first + visible};
    for (int i = 0; i < 3; ++i) {
        const char* bytes = row.run.bytes + (bounds[i] - row.first);
        const auto length = int16_t(bounds[i + 1] - bounds[i]);
        if (length <= 0) continue;
        if (i == 1)
            DrawSelectedRun(dc, bytes, length, rect, g.format, record);
        else
            DrawRun(dc, bytes, length, rect, g.format, record, record.TextColor);
        rect.left = MeasureRun(dc, bytes, length, rect, g.format);
    }
}

void DrawRow(HWND hwnd, HDC dc, const RowRun& row, LONG visible, int16_t top, const RowGeometry& g,
             const ControlRecord& record) {
    if (visible <= 0 || !row.run.bytes) return;
    RECT rect{int16_t(row.left), top, g.textRect.right, g.textRect.bottom};
    const auto length = int16_t(visible);
    if (!IsWindowEnabled(hwnd))
        DrawRun(dc, row.run.bytes, length, rect, g.format, record, kDisabledGrey);
    else if (record.SelLength == 0)
        DrawRun(dc, row.run.bytes, length, rect, g.format, record, record.TextColor);
    else
        DrawSegments(dc, row, visible, rect, g, record);
}

}  // namespace

RowSegments SplitBySelection(LONG first, LONG last, LONG selStart, LONG selLength) {
    LONG a = selStart;
    LONG b = selStart + selLength;
    if (a > b) std::swap(a, b);
    const LONG from = std::clamp(a, first, last);
    const LONG to = std::clamp(b, first, last);
    return {from, to};
}

void DrawFileLines(HWND hwnd, HCTL control, HDC dc, const RECT& textRect) {
    const LineMetrics metrics = ReadLineMetrics(dc);
    ControlRecord* record = Locate(control);
    record->VisibleLines = RowsThatFit(textRect, metrics);
    if (record->FileHandle == HFILE_ERROR) return;
    if (ReadBufferStale(*record)) {
        FillReadBuffer(control, record->TopLineNumber);
        record = Locate(control);
    }
    const HRGN clip = CreateRectRgnIndirect(&textRect);
    SelectClipRgn(dc, clip);

    const LONG columnWidth = std::max<int16_t>(metrics.columnWidth, 1);
    const RowGeometry geometry{textRect, metrics, LineFormatOf(*record, metrics),
                               LONG(record->HScrollPos) * metrics.columnWidth,
                               (textRect.right - textRect.left) / columnWidth + 1};
    LineBytes source(control);
    for (LONG row = 0; row < record->VisibleLines; ++row) {
        const LONG line = record->TopLineNumber + row;
        if (record->TotalLines == 0) break;
        if (record->MaxLine != 0 && line > record->MaxLine) break;
        if (line > record->TotalLines) break;
        const LONG* start = LineTableEntry(*record, line);
        const LONG* end = LineTableEntry(*record, line + 1);
        if (!start || !end) break;
        const RowRun run = RowRunOf(dc, source, geometry, record->HScrollPos, *start, *end);
        const auto top = int16_t(textRect.top + row * metrics.lineHeight);
        DrawRow(hwnd, dc, run, VisibleLength(run, *end), top, geometry, *record);
    }
    DeleteObject(clip);
}
