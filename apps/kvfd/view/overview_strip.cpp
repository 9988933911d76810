/*
 * Draws a whole file as a narrow vertical strip: the part in view, the matches found by the
 * background scan, and lines supplied by other sources. Watch restarts the scan when its inputs
 * change, ShowView and FollowLines store what else is drawn and ask for a repaint only on a
 * change, and a click is turned back into a line number for the callback.
 */
#include "overview_strip.h"

#include <algorithm>

#include "kv16/gdi.h"
#include "kv16/user.h"
#include "viewer_window.h"

namespace {

constexpr const char* kClassName = "KvFdOverview";

void Fill(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom, logscan::Rgb c) {
    FillSolid(dc, RECT{left, top, right, bottom}, RGB(c.red, c.green, c.blue));
}

}  // namespace

OverviewStrip::~OverviewStrip() {
    // The scan thread is joined before the window goes.
    scan_.Stop();
    OwnedWindows<OverviewStrip>::Forget(window_);
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
}

bool OverviewStrip::Create(HWND parent, std::function<void(int64_t line)> onClick) {
    onClick_ = std::move(onClick);
    window_ = OwnedWindows<OverviewStrip>::Create(this, kClassName, HBRUSH(COLOR_BTNFACE + 1), WS_CHILD | WS_VISIBLE,
                                                  RECT{0, 0, kWidth, 1}, parent);
    return window_ != 0;
}

bool OverviewStrip::Watch(const std::string& file, const std::shared_ptr<const logscan::Pattern>& pattern,
                          uint64_t generation, int64_t bytes, int64_t lines) {
    const Scanned now{file, generation, bytes, lines};
    if (now == scanned_) return false;
    // Remembered even when no scan can start below, so the same inputs return early next time.
    scanned_ = now;
    scan_.Stop();
    if (!pattern || file.empty() || lines <= 0) return false;
    scan_.Start(file, pattern, bytes, lines);
    Repaint();
    return true;
}

void OverviewStrip::ShowView(int64_t topLine, int64_t rows, int64_t totalLines) {
    if (topLine == topLine_ && rows == rows_ && totalLines == totalLines_) return;
    topLine_ = topLine;
    rows_ = rows;
    totalLines_ = totalLines;
    Repaint();
}

void OverviewStrip::FollowLines() {
    bool changed = false;
    for (size_t k = 0; k < sources_.size(); ++k) {
        std::vector<int64_t> lines = sources_[k]->Lines();
        // `shownLines_` runs parallel to `sources_`, the same index standing for the same source.
        if (lines == shownLines_[k]) continue;
        shownLines_[k] = std::move(lines);
        changed = true;
    }
    if (changed) Repaint();
}

void OverviewStrip::Repaint() const {
    if (window_) InvalidateRect(window_, nullptr, TRUE16);
}

int16_t OverviewStrip::YOf(int64_t line, int16_t height) const {
    if (totalLines_ <= 0) return 0;
    return int16_t(std::clamp<int64_t>((line - 1) * height / totalLines_, 0, height - 1));
}

int64_t OverviewStrip::LineAt(int16_t y) const {
    RECT client;
    GetClientRect(window_, &client);
    // 0 stands for no line, as real ones start from 1.
    if (totalLines_ <= 0 || client.bottom <= 0) return 0;
    return std::clamp<int64_t>(int64_t(y) * totalLines_ / client.bottom + 1, 1, totalLines_);
}

void OverviewStrip::Paint() {
    const WindowPaint paint(window_);
    const HDC dc = paint.Dc();
    const int16_t height = paint.Client().bottom, width = paint.Client().right;
    if (totalLines_ > 0 && height > 0) {
        // The view, then each pixel row whose buckets hold a match, then the other marks.
        const int16_t viewTop = YOf(topLine_, height), viewBottom = YOf(topLine_ + std::max<int64_t>(rows_, 1), height);
        // At least one pixel high, however small the view is against the file.
        Fill(dc, 0, viewTop, width, int16_t(std::max<int>(viewBottom, viewTop + 1)), {200, 200, 200});
        // Buckets divide the line count the scan was started with; against another total they
        // would stand for other lines than the pixel rows do.
        if (scan_.Lines() == totalLines_) {
            for (int16_t y = 0; y < height; ++y) {
                const int first = scan_.BucketOf(LineAt(y)), last = scan_.BucketOf(LineAt(int16_t(y + 1)) - 1);
                // In a file with fewer lines than pixels, neighbouring rows share a line and
                // `last` can fall below `first`; the first bucket is still looked at.
                for (int b = first; b <= std::max(first, last); ++b)
                    if (scan_.Marked(b)) {
                        // Inset by two pixels at the sides, which tells a match from the
                        // full-width marks drawn later.
                        Fill(dc, 2, y, int16_t(width - 2), int16_t(y + 2), kOverviewMatchColour);
                        break;
                    }
            }
        }
        for (size_t k = 0; k < sources_.size(); ++k)
            for (int64_t line : shownLines_[k]) {
                const int16_t y = YOf(line, height);
                Fill(dc, 0, y, width, int16_t(y + 2), sources_[k]->Colour());
            }
    }
}

bool OverviewStrip::Handle(HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
    if (msg != WM_LBUTTONDOWN) return false;
    // A click while no lines are known calls nothing but still counts as handled.
    if (const int64_t line = LineAt(int16_t(HIWORD(lParam))); line > 0 && onClick_) onClick_(line);
    result = 0;
    return true;
}
