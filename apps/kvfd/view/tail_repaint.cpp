#include "tail_repaint.h"

#include <algorithm>
#include <utility>

#include "kv16/user.h"

namespace {
constexpr int32_t kRedrawOff = 0;
}  // namespace

std::optional<TailRepaint> TailRepaint::Hold(kvhost::Control& control, const ControlFrame& frame) {
    const HWND hwnd = control.Window();
    TailRepaint held(control, frame);
    held.redraw_ = held.Number("SetRedraw");
    if (held.redraw_ == kRedrawOff || !IsWindowVisible(hwnd) || GetUpdateRect(hwnd, nullptr, FALSE16) ||
        held.Number("SelLength") != 0)
        return std::nullopt;
    held.top_ = held.Number("TopLineNumber");
    held.total_ = held.Number("TotalLines");
    held.hscroll_ = GetScrollPos(hwnd, SB_HORZ);
    if (!control.Set("SetRedraw", kvhost::Value(kRedrawOff)).Ok()) return std::nullopt;
    return held;
}

TailRepaint::TailRepaint(TailRepaint&& other) noexcept
    : control_(other.control_), frame_(other.frame_), top_(other.top_), total_(other.total_),
      redraw_(other.redraw_), hscroll_(other.hscroll_), finished_(std::exchange(other.finished_, true)) {}

TailRepaint::~TailRepaint() {
    if (finished_) return;
    control_->Set("SetRedraw", kvhost::Value(redraw_));
    InvalidateRect(control_->Window(), nullptr, FALSE16);
}

int32_t TailRepaint::Number(const char* property) const {
    kvhost::Value v;
    return control_->Get(property, &v).Ok() ? v.number : 0;
}

// The rows that show, after the move, lines that were shown before: whole
// lines then (the last one may have gone on), at rows as many lines higher.
int32_t TailRepaint::RowsToKeep(bool sameStart) const {
    const HWND hwnd = control_->Window();
    const int32_t top = Number("TopLineNumber");
    if (!sameStart || top < top_ || top_ < 1 || Number("SelLength") != 0 || GetScrollPos(hwnd, SB_HORZ) != hscroll_)
        return 0;
    const RowLayout rows = RowsOf(hwnd, frame_);
    if (rows.height <= 0) return 0;
    const int32_t lastKept = std::min(top_ + rows.rows - 1, total_ - 1);
    return std::max(0, lastKept - top + 1);
}

// The kept rows are moved up and left valid; the frame, the strip below
// the whole rows and the rows that come in are left to the control.
void TailRepaint::KeepRows(int32_t kept) {
    const HWND hwnd = control_->Window();
    const RowLayout rows = RowsOf(hwnd, frame_);
    RECT client;
    GetClientRect(hwnd, &client);
    ValidateRect(hwnd, nullptr);
    const RECT moving{rows.text.left, rows.text.top, rows.text.right,
                      int16_t(rows.text.top + rows.rows * rows.height)};
    const int32_t lines = Number("TopLineNumber") - top_;
    if (lines > 0) ScrollWindow(hwnd, 0, int16_t(-lines * rows.height), &moving, &moving);
    const int16_t keptBottom = int16_t(rows.text.top + kept * rows.height);
    const RECT rest[] = {
        {client.left, client.top, client.right, rows.text.top},
        {client.left, keptBottom, client.right, client.bottom},
        {client.left, rows.text.top, rows.text.left, keptBottom},
        {rows.text.right, rows.text.top, client.right, keptBottom},
    };
    for (const RECT& r : rest)
        if (r.left < r.right && r.top < r.bottom) InvalidateRect(hwnd, &r, FALSE16);
}

int32_t TailRepaint::Finish(bool sameStart, int32_t topAfterLoad) {
    finished_ = true;
    const HWND hwnd = control_->Window();
    // Unmoved, the control would not have painted: the load's invalidation paints it later.
    const bool moved = Number("TopLineNumber") != topAfterLoad;
    const int32_t kept = moved ? RowsToKeep(sameStart) : 0;
    if (kept > 0) KeepRows(kept);
    else InvalidateRect(hwnd, nullptr, FALSE16);
    control_->Set("SetRedraw", kvhost::Value(redraw_));
    if (moved) UpdateWindow(hwnd);
    return kept;
}
