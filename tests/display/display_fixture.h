// A form whose client area is exactly one KvFileDisplay, with a fixed font
// and plain colours, so that tests can name pixels of the control window;
// the host, files and record come from the input sessions' ControlSession.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_session.h"
#include "kv16/gdi.h"
#include "kv16/screen.h"
#include "kv16/user.h"
#include "kvhost/host.h"

namespace displaytest {

using Saved = std::vector<std::pair<std::string, kvhost::Value>>;

constexpr COLORREF kFill = 0x00FFFFFF;    // white
constexpr COLORREF kText = 0x00000000;    // black
constexpr COLORREF kLight = 0x0000FF00;   // green
constexpr COLORREF kShadow = 0x00FF0000;  // blue
constexpr COLORREF kBorder = 0x000000FF;  // red

// Screen pixels of a window's client area, row-major.
struct Snapshot {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool operator==(const Snapshot&) const = default;
};

class DisplayTest : public input_session::ControlSession {
protected:
    static bool DesignMode() { return false; }

    static void StartHost(bool design) {
        kvhost::Host& host = kvhost::Host::Instance();
        if (host.Running()) host.Stop();
        kvhost::HostConfig config;
        config.designMode = design;
        std::string error;
        ASSERT_TRUE(host.Start(config, &error)) << error;
    }
    static void SetUpTestSuite() { StartHost(false); }

    // The control fills a width x height client area; saved properties are
    // given before the window exists, as at form load.
    kvhost::Control* MakeControl(int width, int height, Saved saved = {}) {
        form_ = Host().CreateForm(width, height);
        EXPECT_NE(form_, nullptr);
        Saved all = {{"FontName", kvhost::Value("Courier New")}, {"FontSize", kvhost::Value(10)},
                     {"FontBold", kvhost::Value(0)},           {"FillColor", kvhost::Value(int32_t(kFill))},
                     {"TextColor", kvhost::Value(int32_t(kText))}, {"LightColor", kvhost::Value(int32_t(kLight))},
                     {"ShadowColor", kvhost::Value(int32_t(kShadow))},
                     {"BorderColor", kvhost::Value(int32_t(kBorder))}};
        all.insert(all.end(), saved.begin(), saved.end());
        kvhost::PropError err;
        control_ = form_->CreateControl("Display1", 0, 0, width, height, all, &err);
        EXPECT_TRUE(err.Ok()) << err.text;
        if (control_) RecordEvents();
        return control_;
    }

    // A run-time control showing `bytes`, painted.
    kvhost::Control* Show(const std::string& bytes, int width = 300, int height = 200, Saved saved = {}) {
        if (!MakeControl(width, height, std::move(saved))) return nullptr;
        EXPECT_TRUE(Set("FileName", WriteFile(bytes)).Ok());
        Host().Pump();
        return control_;
    }

    COLORREF Pixel(int x, int y) const {
        POINT p{int16_t(x), int16_t(y)};
        ClientToScreen(Window(), &p);
        return ScreenPixel(p.x, p.y);
    }

    Snapshot Client() const {
        RECT rc;
        GetClientRect(Window(), &rc);
        Snapshot s{rc.right, rc.bottom, {}};
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) s.pixels.push_back(Pixel(x, y));
        return s;
    }

    // Line height and column width of the control's font.
    struct Metrics {
        int lineHeight, columnWidth;
    };
    Metrics FontMetrics() const {
        const TEXTMETRIC tm = MetricsOf(HFONT(SendMessage(Window(), WM_GETFONT, 0, 0)));
        return {tm.tmHeight + tm.tmExternalLeading, tm.tmAveCharWidth};
    }

    // Client height that gives exactly `rows` whole rows with the default
    // single border and no bevel (inset 6 on each side), plus a few pixels.
    // A horizontal bar (ScrollBars 1 or 3) takes its height from the client area.
    int HeightForRows(int rows, bool horizontalBar = false) {
        return 2 * 6 + rows * LineHeight() + LineHeight() / 2 + (horizontalBar ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    }

    // The font's line height, from a control made and dropped for the purpose.
    int LineHeight() {
        if (lineHeight_ == 0) {
            MakeControl(100, 100);
            lineHeight_ = FontMetrics().lineHeight;
            Host().DestroyForm(form_);
            form_ = nullptr;
            control_ = nullptr;
        }
        return lineHeight_;
    }

    // Pixels of the rectangle (client coordinates).
    Snapshot Area(int left, int top, int right, int bottom) const {
        Snapshot s{right - left, bottom - top, {}};
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) s.pixels.push_back(Pixel(x, y));
        return s;
    }

    // A paint of everything, as WM_PAINT after an invalidation does it.
    void FullRepaint() {
        InvalidateRect(Window(), nullptr, FALSE16);
        UpdateWindow(Window());
    }

    void VScroll(UINT code, WORD thumb = 0) {
        SendMessage(Window(), WM_VSCROLL, code, LPARAM(MAKELONG(thumb, 0)));
        Host().Pump();
    }
    void HScroll(UINT code, WORD thumb = 0) {
        SendMessage(Window(), WM_HSCROLL, code, LPARAM(MAKELONG(thumb, 0)));
        Host().Pump();
    }

    int Count(const std::string& event) const {
        int n = 0;
        for (const std::string& e : events_) n += e == event;
        return n;
    }

    int lineHeight_ = 0;
};

// Lines "Line 1" ... "Line n", each ended by CR LF.
inline std::string NumberedLines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "Line " + std::to_string(i) + " " + std::string(size_t(i % 7) * 3, 'x') + "\r\n";
    return s;
}

}  // namespace displaytest
