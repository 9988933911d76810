// A followed reload moves the rows that only go up instead of having the
// control draw them again: the screen is then the one a full repaint of the
// control (and its highlights) gives, whatever the append was.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "kv16/screen.h"
#include "kv16/user.h"
#include "viewer_session.h"

namespace {

using namespace viewer_session;

class ViewerTailRepaint : public ViewerSession {
protected:
    void SetUp() override {
        ViewerSession::SetUp();
        setenv("XDG_CONFIG_HOME", "/nonexistent/kvfd-test", 1);  // the built-in rules: ERROR lines tinted
    }
    static std::vector<uint32_t> ScreenNow() {
        const ScreenView s = GetScreen();
        return {s.pixels, s.pixels + size_t(s.width) * size_t(s.height)};
    }
    // The control painted whole again, the highlighter after it.
    std::vector<uint32_t> FullRepaint() {
        const HWND control = program_->Display()->Window();
        InvalidateRect(control, nullptr, TRUE16);
        UpdateWindow(control);
        Pump();
        return ScreenNow();
    }
};

std::string Lines(int first, int count, const char* text) {
    std::string lines;
    for (int n = first; n < first + count; ++n) lines += std::to_string(100000 + n) + text;
    return lines;
}

TEST_F(ViewerTailRepaint, AFollowedReloadShowsWhatAFullRepaintShows) {
    struct Case {
        const char* what;
        uint64_t tail;
        std::string end;       // of the file before the append
        std::string appended;  // with "ROWS" standing for as many lines as rows shown
        bool keepsRows;
    };
    const Case cases[] = {
        {"three lines, one an ERROR", 8 << 10, "", Lines(1, 1, " ERROR new\n") + Lines(2, 2, " plain new\n"), true},
        {"a cut last line completed", 8 << 10, "cut", " then ERROR\n" + Lines(1, 2, " plain new\n"), true},
        {"more than a page", 8 << 10, "", "ROWS", false},
        {"past the tail's size", 8 << 10, "", Lines(1, 400, " plain new line past the tail\n"), false},
        {"the whole file held", uint64_t(1) << 20, "", Lines(1, 2, " ERROR new\n"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        for (int n = 0; n < 400; ++n) text += Lines(n, 1, n % 7 == 3 ? " ERROR old\n" : " plain old line\n");
        const std::string path = WriteFile("repainted.log", text + c.end);
        ViewOptions options;
        options.follow = true;
        options.window.tail = c.tail;
        ASSERT_NO_FATAL_FAILURE(Start(path, options));
        const std::string appended =
            c.appended == "ROWS" ? Lines(1, VisibleRowsNow() + 3, " plain new line\n") : c.appended;
        std::ofstream(path, std::ios::app) << appended;
        Poll();
        ASSERT_NE(Status().find("| Following"), std::string::npos) << Status();
        EXPECT_EQ(program_->Shown().RowsKeptAtLastReload() > 0, c.keepsRows)
            << program_->Shown().RowsKeptAtLastReload();
        const std::vector<uint32_t> shown = ScreenNow();
        EXPECT_TRUE(shown == FullRepaint()) << "the screen differs from a full repaint";
        program_->Stop();
        program_.reset();
    }
}

}  // namespace
