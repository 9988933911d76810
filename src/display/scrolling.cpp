#include "display/scrolling.h"

#include <algorithm>
#include <cstdlib>

#include "control/class_indices.h"
#include "control/host_services.h"
#include "control/library_state.h"
#include "display/line_format.h"
#include "display/line_source.h"
#include "display/paint.h"
#include "drawkit/frame3d.h"
#include "filestore/filestore.h"
#include "filestore/line_table.h"
#include "kv16/gdi.h"
#include "kv16/guards.h"
#include "kv16/user.h"

namespace {

constexpr LONG kSafeCoordinate = 30000;
constexpr int16_t kMeasureRightEdge = 32000;

LONG ScaleOf(const ControlRecord& record) { return std::max<LONG>(record.VScrollScale, 1); }

// A strip uncovered by scrolling gets the frame painter's fill for the
// control's bevel style with no border and no bevel; it is then valid.
void FillStrip(HWND hwnd, HCTL control, HDC dc, const RECT& strip) {
    if (strip.left >= strip.right || strip.top >= strip.bottom) return;
    const ControlRecord record = *Locate(control);
    RECT rect = strip;
    PaintFrame3D(hwnd, dc,
                 FrameParams{.kind = int16_t(record.BevelStyle), .fill = -1, .shadowColor = record.ShadowColor,
                             .lightColor = record.LightColor, .fillColor = record.FillColor,
                             .borderColor = record.BorderColor},
                 &rect);
    ValidateRect(hwnd, &strip);
}

// The rows moved by delta lines (positive: the text went down) leave a
// strip at the top or bottom of the whole-row area; computed in 64 bits
// (millions of lines times the row height), then limited. A strip that
// reaches the last whole row goes on to the bottom of the text rectangle,
// so that the frame painter's pixels below its bottom edge fall outside the
// clip, not into the part-row strip that no row redraws.
RECT VerticalStrip(const RECT& textRect, const RECT& rows, LONG delta, LONG lineHeight) {
    const auto height = LONG(std::min<int64_t>(std::llabs(int64_t(delta)) * lineHeight, rows.bottom - rows.top));
    RECT strip = rows;
    if (delta > 0)
        strip.bottom = int16_t(rows.top + height);
    else
        strip.top = int16_t(rows.bottom - height);
    if (strip.bottom >= rows.bottom) strip.bottom = textRect.bottom;
    return strip;
}

// The columns moved by dx pixels leave a strip at the left or right edge,
// of the text rectangle's height for the same reason.
RECT HorizontalStrip(const RECT& textRect, const RECT& rows, LONG dx) {
    const LONG width = std::min<LONG>(std::labs(dx), rows.right - rows.left);
    RECT strip = textRect;
    if (dx > 0)
        strip.right = int16_t(rows.left + width);
    else
        strip.left = int16_t(rows.right - width);
    return strip;
}

// The first update after a load only announces the top line.
void AnnounceFirstTopLine(HCTL control) {
    ControlRecord* record = Locate(control);
    record->ShownTopLine = record->TopLineNumber;  // a paint inside the event sees it shown
    RaiseEvent(control, EVENT_TopIndexChange);
    record = Locate(control);
    record->ShownTopLine = record->TopLineNumber;
}

}  // namespace

int16_t VerticalThumbFor(const ControlRecord& record) {
    return int16_t((int64_t(record.TopLineNumber) - record.MinLine + 1) / ScaleOf(record));
}

// A thumb beyond the range times a large scale leaves 32 bits.
LONG TopLineForThumb(const ControlRecord& record, WORD thumb) {
    const int64_t line = int64_t(thumb) * ScaleOf(record) + record.MinLine - 1;
    return LONG(std::min<int64_t>(line, INT32_MAX));
}

// The part of the text rectangle that holds whole rows. Only it is moved:
// the strip below the last whole row never shows text, and moving the last
// row into it would leave half a line there.
RECT RowsRectangle(const RECT& textRect, const LineMetrics& metrics) {
    RECT rows = textRect;
    const LONG height = LONG(RowsThatFit(textRect, metrics)) * metrics.lineHeight;
    rows.bottom = int16_t(std::min<LONG>(textRect.bottom, textRect.top + std::max<LONG>(height, 0)));
    return rows;
}

// The event runs the program's code, which may change this control's view
// or paint it; the pixels on screen are then not the ones the distances
// were computed for, and the whole text area is filled instead of moved.
void SyncScroll(HWND hwnd, HCTL control, HDC dc, const RECT& textRect) {
    ControlRecord* record = Locate(control);
    if (record->FileHandle == HFILE_ERROR) return;
    if (record->ShownTopLine == record->TopLineNumber && record->ShownHScrollPos == record->HScrollPos) return;
    if (record->ShownTopLine == -1) {
        AnnounceFirstTopLine(control);
        return;
    }
    SetScrollPos(hwnd, SB_VERT, VerticalThumbFor(*record), TRUE16);
    SetScrollPos(hwnd, SB_HORZ, record->HScrollPos, TRUE16);
    const HRGN clip = CreateRectRgnIndirect(&textRect);
    SelectClipRgn(dc, clip);
    const LineMetrics metrics = ReadLineMetrics(dc);

    const LONG topLine = record->TopLineNumber;
    const INT16 hScrollPos = record->HScrollPos;
    const LONG delta = record->ShownTopLine - topLine;
    const int64_t dy = int64_t(delta) * metrics.lineHeight;
    const LONG dx = LONG(record->ShownHScrollPos - hScrollPos) * metrics.columnWidth;
    const LONG visibleLines = record->VisibleLines;
    record->ShownTopLine = topLine;
    record->ShownHScrollPos = hScrollPos;

    bool screenAsComputed = true;
    if (delta != 0) {
        const unsigned paintsBefore = PaintsStarted();
        RaiseEvent(control, EVENT_TopIndexChange);
        record = Locate(control);
        screenAsComputed = PaintsStarted() == paintsBefore && record->TopLineNumber == topLine &&
                           record->HScrollPos == hScrollPos;
    }
    const RECT rows = RowsRectangle(textRect, metrics);
    const LONG width = rows.right - rows.left;
    if (!screenAsComputed) {
        FillStrip(hwnd, control, dc, textRect);
    } else {
        if (delta >= -visibleLines && delta <= visibleLines) {
            const auto moveX = int16_t(std::clamp<LONG>(dx, -width, width));
            ScrollWindow(hwnd, moveX, int16_t(dy), &rows, &rows);
        }
        if (dy != 0) FillStrip(hwnd, control, dc, VerticalStrip(textRect, rows, delta, metrics.lineHeight));
        if (dx != 0) FillStrip(hwnd, control, dc, HorizontalStrip(textRect, rows, dx));
    }
    record = Locate(control);
    record->ShownTopLine = record->TopLineNumber;
    record->ShownHScrollPos = record->HScrollPos;
    DeleteObject(clip);
}

void RevealSelectionStep(HCTL control, HDC dc, const RECT& textRect) {
    ControlRecord* record = Locate(control);
    record->RevealSelection = 0;
    if (record->SelLength == 0) return;
    kv16::DcStateSaver saver(dc);
    saver.Select(record->FontHandle);
    const LineMetrics metrics = ReadLineMetrics(dc);
    const LineFormat format = LineFormatOf(*record, metrics);
    if (ReadBufferStale(*record)) FillReadBuffer(control, record->TopLineNumber);
    const LONG line = LineFromOffset(control, Locate(control)->SelStart);
    record = Locate(control);
    const LONG* lineStart = LineTableEntry(*record, line);
    if (!lineStart) return;
    const LONG count = record->SelStart + record->SelLength - *lineStart;
    const LONG columnWidth = std::max<int16_t>(metrics.columnWidth, 1);
    RECT rect = textRect;
    rect.right = kMeasureRightEdge;
    int64_t right = rect.left;
    LineBytes source(control);
    const ByteRun run = count > 0 ? source.Read(*lineStart, *lineStart + count) : ByteRun{nullptr, 0};
    if (run.bytes && run.length == count) {
        LONG length = run.length;
        if (length > 0 && run.bytes[length - 1] == '\n') --length;
        if (length > 0 && run.bytes[length - 1] == '\r') --length;
        const LONG piece = kSafeCoordinate / std::max<LONG>({1, metrics.widestGlyph, metrics.columnWidth});
        right = rect.left + MeasureLongRun(dc, run.bytes, length, format, piece);
    } else if (count > 0) {
        // More than one read can hold: one column per byte, the way rows
        // this long are drawn far to the right.
        right = rect.left + int64_t(count) * columnWidth;
    }
    int64_t hScrollPos = 0;
    if (right > textRect.right) hScrollPos = (right - textRect.right) / columnWidth + 1;
    record = Locate(control);
    record->HScrollPos = INT16(std::min<int64_t>(hScrollPos, 32767));
}
