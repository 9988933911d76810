// Small memory-DC surfaces for the drawing-kit tests, and checks that a
// call leaves the DC and the GDI object count as it found them.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "kv16/gdi.h"
#include "kv16/testing.h"
#include "kv16/user.h"

// A colour memory DC of w x h pixels, cleared to `canvas`.
class Surface {
public:
    Surface(int16_t w, int16_t h, COLORREF canvas) : w_(w), h_(h) {
        dc_ = CreateCompatibleDC(0);
        bitmap_ = CreateBitmap(w, h, 1, 32, nullptr);
        old_ = SelectObject(dc_, bitmap_);
        Clear(canvas);
    }
    ~Surface() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    void Clear(COLORREF c) { Fill(RECT{0, 0, w_, h_}, c); }
    void Fill(RECT r, COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc_, &r, b);
        DeleteObject(b);
    }
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int16_t width() const { return w_; }
    int16_t height() const { return h_; }
    COLORREF At(int x, int y) const { return GetPixel(dc_, int16_t(x), int16_t(y)); }
    std::vector<COLORREF> Pixels() const {
        std::vector<COLORREF> all;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) all.push_back(At(x, y));
        return all;
    }

private:
    int16_t w_, h_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// Expected picture of a surface: regions painted in order, clipped.
class ExpectedImage {
public:
    ExpectedImage(int w, int h, COLORREF canvas) : w_(w), h_(h), pixels_(size_t(w * h), canvas) {}
    ExpectedImage& Fill(int l, int t, int r, int b, COLORREF c) {
        for (int y = std::max(t, 0); y < std::min(b, h_); ++y)
            for (int x = std::max(l, 0); x < std::min(r, w_); ++x) pixels_[size_t(y * w_ + x)] = c;
        return *this;
    }
    const std::vector<COLORREF>& pixels() const { return pixels_; }

private:
    int w_, h_;
    std::vector<COLORREF> pixels_;
};

// Reports the first pixels that differ, as "(x, y) got G want W".
inline ::testing::AssertionResult SamePixels(const Surface& s, const ExpectedImage& want) {
    const std::vector<COLORREF> got = s.Pixels();
    std::string diffs;
    int count = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] == want.pixels()[i]) continue;
        if (++count <= 8) {
            char line[96];
            std::snprintf(line, sizeof line, " (%d, %d) got %06X want %06X;", int(i % size_t(s.width())),
                          int(i / size_t(s.width())), unsigned(got[i]), unsigned(want.pixels()[i]));
            diffs += line;
        }
    }
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " pixels differ:" << diffs;
}

// The DC state every kit call must give back: pen, drawing mode, text
// colour and background mode (and, unless a call is allowed to change it,
// the background colour).
struct DcState {
    HGDIOBJ pen;
    int rop2;
    COLORREF textColor;
    int bkMode;
    COLORREF bkColor;

    static HGDIOBJ CurrentPen(HDC dc) {
        HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, pen);
        return pen;
    }
    static DcState Of(HDC dc) {
        return {CurrentPen(dc), GetROP2(dc), GetTextColor(dc), GetBkMode(dc), GetBkColor(dc)};
    }
};

// Puts a non-default state into the DC so that restoring "to the default"
// by accident shows up.
class CallerState {
public:
    explicit CallerState(HDC dc) : dc_(dc) {
        pen_ = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
        oldPen_ = SelectObject(dc, pen_);
        SetROP2(dc, R2_XORPEN);
        SetTextColor(dc, RGB(10, 20, 30));
        SetBkColor(dc, RGB(40, 50, 60));
        SetBkMode(dc, TRANSPARENT);
        before_ = DcState::Of(dc);
        liveBefore_ = GdiLiveObjects();
    }
    ~CallerState() {
        SelectObject(dc_, oldPen_);
        SetROP2(dc_, R2_COPYPEN);
        DeleteObject(pen_);
    }
    CallerState(const CallerState&) = delete;
    CallerState& operator=(const CallerState&) = delete;

    void ExpectRestored(bool bkColorToo = true) const {
        const DcState now = DcState::Of(dc_);
        EXPECT_EQ(now.pen, before_.pen);
        EXPECT_EQ(now.rop2, before_.rop2);
        EXPECT_EQ(now.textColor, before_.textColor);
        EXPECT_EQ(now.bkMode, before_.bkMode);
        if (bkColorToo) {
            EXPECT_EQ(now.bkColor, before_.bkColor);
        }
        EXPECT_EQ(GdiLiveObjects(), liveBefore_) << "GDI objects left behind";
    }

private:
    HDC dc_;
    HPEN pen_;
    HGDIOBJ oldPen_;
    DcState before_;
    size_t liveBefore_;
};

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
