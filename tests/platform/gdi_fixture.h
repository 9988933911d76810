// Memory-DC canvases and display DCs with hand-made geometry for the GDI
// tests; every test starts from a fresh GDI.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kv16/gdi.h"
#include "kv16/screen.h"
#include "kv16/testing.h"
#include "window_dc.h"

// A memory DC holding a bitmap of w x h pixels (colour or monochrome).
class Canvas {
public:
    Canvas(int16_t w, int16_t h, bool mono = false, COLORREF fill = RGB(255, 255, 255)) : w_(w), h_(h) {
        dc_ = CreateCompatibleDC(0);
        bitmap_ = mono ? CreateBitmap(w, h, 1, 1, nullptr) : CreateCompatibleBitmap(0, w, h);
        old_ = SelectObject(dc_, bitmap_);
        Fill({0, 0, w, h}, fill);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    void Fill(RECT r, COLORREF c) const {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc_, &r, b);
        DeleteObject(b);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc_, int16_t(x), int16_t(y)); }
    // One character per pixel: '#' where the pixel is `ink`, '.' elsewhere.
    std::string Row(int y, COLORREF ink) const {
        std::string s;
        for (int x = 0; x < w_; ++x) s += At(x, y) == ink ? '#' : '.';
        return s;
    }
    std::vector<COLORREF> Colours() const {
        std::vector<COLORREF> all;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) all.push_back(At(x, y));
        return all;
    }
    int16_t width() const { return w_; }
    int16_t height() const { return h_; }

private:
    int16_t w_, h_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

class GdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        kv16::ResetGdi();
        SetFontDirectoryForTests(nullptr);
    }
    void TearDown() override { SetFontDirectoryForTests(nullptr); }

    // A display DC whose device (0, 0) is screen (ox, oy), painting only `visible`.
    static HDC DisplayDC(int16_t ox, int16_t oy, const kv16::IRect& visible) {
        kv16::WindowGeometry g;
        g.valid = true;
        g.originX = ox;
        g.originY = oy;
        g.visible = kv16::Region(visible);
        return kv16::CreateDisplayDC(0, g, nullptr);
    }
};

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0),
                   kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

// A canvas with a font selected; restores and deletes the font at the end.
class TextCanvas : public Canvas {
public:
    TextCanvas(int16_t w, int16_t h, const char* face, int16_t height, COLORREF fill = kWhite)
        : Canvas(w, h, false, fill) {
        font_ = CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, face);
        old_ = SelectObject(dc(), font_);
    }
    ~TextCanvas() {
        SelectObject(dc(), old_);
        DeleteObject(font_);
    }
    TEXTMETRIC Metrics() const {
        TEXTMETRIC tm{};
        GetTextMetrics(dc(), &tm);
        return tm;
    }
    int16_t Draw(const char* text, RECT r, UINT format) const { return DrawText(dc(), text, -1, &r, format); }
    RECT Measure(const char* text, RECT r, UINT format) const {
        DrawText(dc(), text, -1, &r, format | DT_CALCRECT);
        return r;
    }
    // Leftmost and rightmost column holding `ink`, -1 when none.
    std::pair<int, int> InkColumns(COLORREF ink) const {
        int first = -1, last = -1;
        for (int x = 0; x < width(); ++x)
            for (int y = 0; y < height(); ++y)
                if (At(x, y) == ink) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return {first, last};
    }

private:
    HFONT font_;
    HGDIOBJ old_;
};
