// A front end that replays the platform's moves and compares only where the
// platform says it drew keeps the same frame as one that compares the whole
// screen: every way the viewer paints (text, scrolling, rows moved by a
// followed reload, the dialog and what it covered, the prompt and its caret,
// the results view, a selection) records what it touched.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <vector>

#include "changed_rows.h"
#include "kv16/screen.h"
#include "viewer_session.h"

namespace {

using namespace viewer_session;

// The frame such a front end shows, brought up to date from the damage alone.
class DrawnRowsFrame {
public:
    DrawnRowsFrame() { ShowWhole(); }
    void Present() {
        const ScreenView screen = GetScreen();
        const ScreenDamage damage = TakeScreenDamage();
        if (damage.whole || screen.width != width_ || screen.height != height_) return ShowWhole();
        BringUpToScreen(screen, FramePixels{pixels_.data(), size_t(width_), width_, height_}, damage, 1);
    }
    // The first row where the frame differs from the screen; -1 when none does.
    int FirstStaleRow() const {
        const ScreenView screen = GetScreen();
        if (screen.width != width_ || screen.height != height_) return 0;
        for (int y = 0; y < height_; ++y)
            if (!std::equal(pixels_.begin() + y * width_, pixels_.begin() + (y + 1) * width_,
                            screen.pixels + size_t(y) * size_t(width_)))
                return y;
        return -1;
    }

private:
    void ShowWhole() {
        const ScreenView screen = GetScreen();
        TakeScreenDamage();
        width_ = screen.width;
        height_ = screen.height;
        pixels_.assign(screen.pixels, screen.pixels + size_t(width_) * size_t(height_));
    }
    std::vector<uint32_t> pixels_;
    int width_ = 0, height_ = 0;
};

class ViewerDrawnRows : public ViewerSession {
protected:
    std::string LogOf(int lines, int from = 0) {
        std::string text;
        for (int n = from; n < from + lines; ++n)
            text += std::to_string(100000 + n) + (n % 5 == 2 ? " ERROR needle " : " plain line ") +
                    std::string(size_t(n % 90), 'x') + "\n";
        return text;
    }
    // A frame now and in the middle of the input still queued, as a front end presents while busy.
    void PresentAlong(DrawnRowsFrame& frame) {
        Look([&frame] { frame.Present(); });
    }
};

TEST_F(ViewerDrawnRows, FramesFromDrawnRowsAloneMatchTheScreen) {
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"the file opened", [] {}},
        {"a page down and lines up", [this] { Press(VK_NEXT), Press(VK_UP), Press(VK_UP); }},
        {"the end and the start", [this] { Type("G"), Type("g"); }},
        {"sideways", [this] { Press(VK_RIGHT), Press(VK_RIGHT), SideWheel(-2); }},
        {"a selection dragged", [this] { Drag(40, 20, 90); }},
        {"the prompt typed into", [this] { Type("/needl"), Press(VK_BACK); }},
        {"the prompt's search", [this] { Type("e"), Press(VK_RETURN), Type("n"); }},
        {"the Find dialog and what it covered", [this] {
             Press('F', true);
             FindInTheDialog("ERROR");
         }},
        {"the results view", [this] { Type("&needle"), Press(VK_RETURN), Press(VK_DOWN); }},
        {"the results view left", [this] { Press(VK_ESCAPE), Press(VK_TAB); }},
    };
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("drawn.log", LogOf(600))));
    DrawnRowsFrame frame;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        PresentAlong(frame);
        Pump();
        frame.Present();
        EXPECT_EQ(frame.FirstStaleRow(), -1);
    }
}

// A followed reload moves the rows that stay (ScrollWindow) and paints the rest.
TEST_F(ViewerDrawnRows, FollowedReloadsKeepTheFrameWhole) {
    const std::string path = WriteFile("followed.log", LogOf(400));
    ViewOptions options;
    options.follow = true;
    ASSERT_NO_FATAL_FAILURE(Start(path, options));
    DrawnRowsFrame frame;
    const int appends[] = {1, 3, 2, VisibleRowsNow() + 2, 1};
    int next = 400;
    for (int lines : appends) {
        SCOPED_TRACE(lines);
        std::ofstream(path, std::ios::app) << LogOf(lines, next);
        next += lines;
        Poll();
        ASSERT_NE(Status().find("| Following"), std::string::npos) << Status();
        frame.Present();
        EXPECT_EQ(frame.FirstStaleRow(), -1);
    }
    EXPECT_GT(program_->Shown().RowsKeptAtLastReload(), 0) << "the last reload moved rows";
}

}  // namespace
