// The two paint paths: the full paint of WM_PAINT and the immediate repaint
// through a window device context.
#include "display/paint.h"

#include "control/host_services.h"
#include "control/library_state.h"
#include "display/caption.h"
#include "display/line_render.h"
#include "display/scrolling.h"
#include "drawkit/color.h"
#include "drawkit/frame3d.h"
#include "kv16/gdi.h"
#include "kv16/guards.h"
#include "kv16/kernel.h"
#include "kv16/user.h"

namespace {

constexpr int16_t kTextMargin = 5;
unsigned paintsStarted = 0;

int16_t BorderWidthOf(const ControlRecord& record) { return record.BorderStyle != 0 ? 1 : 0; }

// Border and edge on the client rectangle, the interior filled or not.
// The painter asks the owner for its colours, which can move the record.
void PaintFrame(HWND hwnd, HCTL control, HDC dc, bool fillBackground) {
    const ControlRecord record = *Locate(control);
    RECT client;
    GetClientRect(hwnd, &client);
    PaintFrame3D(hwnd, dc,
                 FrameParams{.bevel = record.BevelSize,
                             .border = BorderWidthOf(record),
                             .borderStyle = int16_t(record.BorderStyle),
                             .kind = int16_t(record.BevelStyle),
                             .look = record.BevelStyle == 0 ? BEVEL_LOWERED : BEVEL_RAISED,
                             .fill = int16_t(fillBackground ? -1 : 0),
                             .shadowColor = record.ShadowColor,
                             .lightColor = record.LightColor,
                             .fillColor = record.FillColor,
                             .borderColor = record.BorderColor},
                 &client);
}

// Everything after the frame, with the control's font: scroll sync, then
// the file lines at run time or the caption otherwise. The background
// colour and the font are the caller's again afterwards; the mode and the
// clip stay as the drawing left them.
void PaintText(HWND hwnd, HCTL control, HDC dc, bool revealSelection) {
    ControlRecord* record = Locate(control);
    kv16::DcStateSaver saver(dc);
    saver.SetBkColor(ResolveColor(record->FillColor));
    const RECT textRect = TextRectangle(hwnd, *record);
    if (revealSelection && record->RevealSelection && record->FileHandle != HFILE_ERROR)
        RevealSelectionStep(control, dc, textRect);
    record = Locate(control);
    saver.Select(record->FontHandle);
    SyncScroll(hwnd, control, dc, textRect);
    record = Locate(control);
    if (record->Transparent != 0) {
        SetBkMode(dc, TRANSPARENT);
    } else {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, ResolveColor(record->FillColor));
    }
    if (HostMode() == HOST_MODE_RUN)
        DrawFileLines(hwnd, control, dc, textRect);
    else
        DrawCaption(hwnd, control, dc, textRect);
}

}  // namespace

LineMetrics ReadLineMetrics(HDC dc) {
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    return {int16_t(tm.tmHeight + tm.tmExternalLeading), tm.tmAveCharWidth, tm.tmMaxCharWidth};
}

int16_t TextInset(const ControlRecord& record) {
    return int16_t(record.BevelSize + BorderWidthOf(record) + kTextMargin);
}

RECT TextRectangle(HWND hwnd, const ControlRecord& record) {
    RECT rect;
    GetClientRect(hwnd, &rect);
    const int16_t inset = TextInset(record);
    rect.left = int16_t(rect.left + inset);
    rect.top = int16_t(rect.top + inset);
    rect.right = int16_t(rect.right - inset);
    rect.bottom = int16_t(rect.bottom - inset);
    return rect;
}

int16_t RowsThatFit(const RECT& textRect, const LineMetrics& metrics) {
    if (metrics.lineHeight <= 0) return 0;
    return int16_t((textRect.bottom - textRect.top) / metrics.lineHeight);
}

unsigned PaintsStarted() { return paintsStarted; }

void PaintControl(HWND hwnd, HCTL control, HDC dc) {
    if (Locate(control)->SetRedraw == 0) return;
    ++paintsStarted;
    PaintFrame(hwnd, control, dc, true);
    if (Locate(control)->FontHandle == 0) return;
    PaintText(hwnd, control, dc, true);
}

// Right after a load nothing of the file is on screen yet, so the first
// repaint fills the interior like a full paint instead of drawing over the
// previous file's pixels.
void RepaintControl(HCTL control, HWND hwnd) {
    const ControlRecord* record = Locate(control);
    if (record->SetRedraw == 0) return;
    ++paintsStarted;
    const bool nothingShown = record->FileHandle != HFILE_ERROR && record->ShownTopLine == -1;
    {
        const kv16::WindowDC dc(hwnd);
        PaintFrame(hwnd, control, dc.Handle(), nothingShown);
        if (Locate(control)->FontHandle != 0) PaintText(hwnd, control, dc.Handle(), false);
    }
    ValidateRect(hwnd, nullptr);
}

LONG OnPaint(HCTL control, HWND hwnd, WPARAM wParam) {
    if (wParam != 0) {
        PaintControl(hwnd, control, HDC(wParam));
        return 0;
    }
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    PaintControl(hwnd, control, dc);
    EndPaint(hwnd, &ps);
    return 0;
}
