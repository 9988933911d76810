// The navigation of pagers in the viewer, in-process: counts before keys,
// half pages, marks (also over a reload and a truncation), the search
// history in the question, Escape that no longer quits, and the colour
// schemes set on the control.
#include <gtest/gtest.h>

#include <cstdlib>

#include "command_table.h"
#include "desktop_look.h"
#include "kv16/gdi.h"
#include "search_history.h"
#include "viewer_session.h"

namespace {

using namespace viewer_session;

constexpr int kLines = 1000;

std::string Numbered(int lines) {
    std::string text;
    for (int n = 1; n <= lines; ++n) text += "line " + std::to_string(n) + "\n";
    return text;
}

class ViewerPager : public ViewerSession {
protected:
    void Open(int lines = kLines) { ASSERT_NO_FATAL_FAILURE(Start(path_ = WriteFile("pager.txt", Numbered(lines)))); }
    long Top() { return Number("TopLineNumber"); }
    long LastPageTop() { return kLines - VisibleRowsNow() + 1; }
    std::string path_;
};

// Each typed sequence from the first line, and the top line it leaves.
TEST_F(ViewerPager, CountsBeforeKeysMoveAsInLess) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const long rows = VisibleRowsNow();
    ASSERT_GT(rows, 4);
    const struct {
        const char* typed;
        long top;
    } cases[] = {
        {"50%", kLines / 2},
        {"0%", 1},
        {"100%", LastPageTop()},
        {"250%", LastPageTop()},  // more than all of it is the end
        {"%", 1},
        {"123g", 123},
        {"77G", 77},
        {"G", LastPageTop()},
        {"g", 1},
        {"5000g", LastPageTop()},  // past the end: the last page
        {"j", 2},
        {"10j", 11},
        {"k", 1},  // not above the first line
        {"d", 1 + rows / 2},
        {"2d", 1 + 2 * (rows / 2)},
        {"u", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Type("g");
        Type(c.typed);
        Pump();
        EXPECT_EQ(Top(), c.top) << Status();
    }
    // A count is for the key right after it: one left before another key is gone.
    Type("g40/");
    Press(VK_ESCAPE);
    Type("j");
    Pump();
    EXPECT_EQ(Top(), 2);
    // Ctrl+D, Ctrl+U and Ctrl+B as d, u and b.
    Press('D', true);
    Pump();
    EXPECT_EQ(Top(), 2 + rows / 2);
    Press('U', true);
    Pump();
    EXPECT_EQ(Top(), 2);
    Type("300g");
    Press('B', true);
    Pump();
    EXPECT_EQ(Top(), 300 - rows);
}

TEST_F(ViewerPager, MarksReturnToTheirLinesAndOutlastAReload) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Type("200gma");
    Pump();
    EXPECT_NE(Status().find("mark 'a' set at line 200"), std::string::npos) << Status();
    Type("700gmZ");
    Type("50g'a");
    Pump();
    EXPECT_EQ(Top(), 200);
    Type("'Z");
    Pump();
    EXPECT_EQ(Top(), 700);
    EXPECT_EQ(program_->MarkedLines(), (std::vector<int64_t>{200, 700}));
    Type("'q");
    Pump();
    EXPECT_NE(Status().find("mark 'q' is not set"), std::string::npos) << Status();
    EXPECT_EQ(Top(), 700);
    Type("m1");  // not a letter
    Pump();
    EXPECT_NE(Status().find("a mark is a letter"), std::string::npos) << Status();

    // F5 reloads: the marks stay on their lines.
    std::ofstream(path_, std::ios::app) << "one more\n";
    Press(VK_F1 + 4);
    Type("g'a");
    Pump();
    EXPECT_EQ(Top(), 200);

    // Cut to 300 lines: the mark past the end goes to the last page.
    std::ofstream(path_, std::ios::trunc) << Numbered(300);
    Press(VK_F1 + 4);
    Type("g'Z");
    Pump();
    EXPECT_EQ(Top(), 300 - VisibleRowsNow() + 1);
    EXPECT_NE(Status().find("mark 'Z' was line 700: past the end"), std::string::npos) << Status();
    Type("'a");
    Pump();
    EXPECT_EQ(Top(), 200);

    // Another file has marks of its own: none yet.
    program_->Open(WriteFile("other.txt", Numbered(500)));
    EXPECT_TRUE(program_->MarkedLines().empty());
}

TEST_F(ViewerPager, TheSearchHistoryIsWalkedWithUpAndDownAndKeptInItsFile) {
    const std::string file = std::string(std::getenv("XDG_STATE_HOME")) + "/kvfd/search_history";
    {
        logscan::SearchHistory before(file);
        before.Add("line 12");
        ASSERT_TRUE(before.Save());
    }
    ASSERT_NO_FATAL_FAILURE(Open());
    Type("/line 400");
    Press(VK_RETURN);
    Pump();
    EXPECT_EQ(Top() <= 400 && Top() + VisibleRowsNow() > 400, true) << Top();
    Type("/");
    Press(VK_UP);
    Pump();
    EXPECT_EQ(Status(), "Search for (regular expression, match case): line 400_   (Enter: go, Escape: cancel)");
    Press(VK_UP);
    Pump();
    EXPECT_EQ(Status(), "Search for (regular expression, match case): line 12_   (Enter: go, Escape: cancel)") << "the run before's entry";
    Press(VK_UP);
    Pump();
    EXPECT_EQ(Status(), "Search for (regular expression, match case): line 12_   (Enter: go, Escape: cancel)") << "the oldest stays";
    Press(VK_DOWN);
    Press(VK_DOWN);
    Pump();
    EXPECT_EQ(Status(), "Search for (regular expression, match case): _   (Enter: go, Escape: cancel)") << "past the newest: the empty text";
    Press(VK_ESCAPE);
    Pump();
    logscan::SearchHistory after(file);
    ASSERT_TRUE(after.Load());
    EXPECT_EQ(after.Entries(), (std::vector<std::string>{"line 12", "line 400"}));
}

TEST_F(ViewerPager, EscapeDoesNotQuitButQDoes) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Press(VK_ESCAPE);
    EXPECT_TRUE(Pump()) << "Escape with nothing open quit";
    Type("q");
    EXPECT_FALSE(Pump());
}

// Each scheme's colours are the control's colour properties once it shows a file.
TEST_F(ViewerPager, ThemesSetTheControlsColours) {
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        SCOPED_TRACE(theme == Theme::Light ? "light" : "dark");
        ViewOptions options;
        options.theme = theme;
        ASSERT_NO_FATAL_FAILURE(Start(WriteFile("theme.txt", Numbered(3)), options));
        for (const ThemeColour& colour : ThemeColours(theme))
            EXPECT_EQ(uint32_t(Number(colour.property)), colour.value) << colour.property;
        program_->Stop();
    }
    EXPECT_NE(ThemeColours(Theme::Light)[0].value, ThemeColours(Theme::Dark)[0].value);
}

// Smooth glyphs from other faces in the viewer, unless --crisp; put back when it stops.
TEST_F(ViewerPager, TextIsSmoothUnlessCrispAndTheSettingIsPutBack) {
    for (const bool crisp : {false, true}) {
        SCOPED_TRACE(crisp ? "--crisp" : "smooth");
        ViewOptions options;
        options.crisp = crisp;
        ASSERT_NO_FATAL_FAILURE(Start(WriteFile("smooth.txt", Numbered(3)), options));
        EXPECT_EQ(GetSmoothText() != 0, !crisp);
        EXPECT_EQ(GetFallbackGlyphs() != 0, !crisp);
        program_->Stop();
        EXPECT_FALSE(GetSmoothText());
        EXPECT_FALSE(GetFallbackGlyphs());
    }
}

TEST(DesktopTheme, FollowsGtkThemeAndGtkSettings) {
    const std::string config = TestTempPath("config");
    std::filesystem::create_directories(config + "/gtk-3.0");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const struct {
        const char* gtkTheme;  // null: unset
        const char* settings;  // null: no file
        Theme expected;
    } cases[] = {
        {"Adwaita:dark", nullptr, Theme::Dark},
        {"Adwaita", "[Settings]\ngtk-application-prefer-dark-theme=1\n", Theme::Light},  // GTK_THEME decides
        {nullptr, nullptr, Theme::Light},
        {nullptr, "[Settings]\ngtk-application-prefer-dark-theme = true\n", Theme::Dark},
        {nullptr, "[Settings]\ngtk-theme-name=Yaru-dark\n", Theme::Dark},
        {nullptr, "[Settings]\ngtk-application-prefer-dark-theme=0\n", Theme::Light},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.gtkTheme ? c.gtkTheme : "-") + " / " + (c.settings ? c.settings : "-"));
        if (c.gtkTheme) setenv("GTK_THEME", c.gtkTheme, 1);
        else unsetenv("GTK_THEME");
        std::filesystem::remove(config + "/gtk-3.0/settings.ini");
        if (c.settings) std::ofstream(config + "/gtk-3.0/settings.ini") << c.settings;
        EXPECT_EQ(DesktopTheme(), c.expected);
    }
    unsetenv("GTK_THEME");
    unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(config);
}

}  // namespace

namespace {

using namespace viewer_session;

using ViewerHelp = ViewerSession;

// h shows the command table's help a page at a time; the key that closes it does nothing else.
TEST_F(ViewerHelp, TheHelpScreenIsTheCommandTablesTextAndAnyKeyClosesIt) {
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("help.txt", "one\ntwo\n")));
    Type("h");
    Pump();
    const HelpScreen& help = program_->Help();
    ASSERT_TRUE(help.Open());
    std::string shown;
    for (size_t i = 2; i < help.Lines().size(); ++i) shown += help.Lines()[i] + "\n";
    EXPECT_EQ(shown, KeyHelpText());
    EXPECT_NE(shown.find("m and a letter"), std::string::npos);
    const size_t rows = help.RowsShown();
    ASSERT_LT(rows, help.Lines().size()) << "the list fits one page: nothing to turn";
    Type(" ");
    Pump();
    EXPECT_EQ(help.FirstShown(), rows);
    Type("q");
    EXPECT_TRUE(Pump()) << "the q that closed the help quit";
    EXPECT_FALSE(help.Open());
    EXPECT_EQ(Number("TopLineNumber"), 1);
    Type("h");
    Press(VK_ESCAPE);
    Pump();
    EXPECT_FALSE(help.Open());
    Type("q");
    EXPECT_FALSE(Pump());
}

}  // namespace

namespace {

using namespace viewer_session;

using ViewerMargin = ViewerSession;

int ControlLeft(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    return r.left;
}

// # puts the numbers of the rows in view beside the control, which moves over for them.
TEST_F(ViewerMargin, LineNumbersFollowTheTopLineAndTheMarginMakesRoom) {
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("numbers.txt", Numbered(kLines))));
    const HWND control = program_->Display()->Window();
    const LineNumberMargin& margin = program_->Margin();
    const int formLeft = ControlLeft(control);
    Type("#");
    Pump();
    ASSERT_TRUE(margin.On());
    const int width = ControlLeft(control) - formLeft;
    EXPECT_GT(width, 0) << "the control made room";
    RECT marginRect;
    GetWindowRect(margin.Window(), &marginRect);
    EXPECT_EQ(marginRect.right - marginRect.left, width);
    EXPECT_EQ(margin.FirstNumber(), 1);
    EXPECT_EQ(margin.NumberedRows(), VisibleRowsNow());
    Type("500g");
    Pump();
    EXPECT_EQ(margin.FirstNumber(), 500);
    Press(VK_DOWN);
    Pump();
    EXPECT_EQ(margin.FirstNumber(), 501) << "the control's own keys move it too";
    // The last line at the top: one numbered row.
    program_->Display()->Set("TopLineNumber", kLines);
    Pump();
    EXPECT_EQ(margin.FirstNumber(), kLines);
    EXPECT_EQ(margin.NumberedRows(), 1);
    // A file of more digits widens the margin.
    program_->Open(WriteFile("wide.txt", Numbered(100000)));
    Pump();
    EXPECT_GT(ControlLeft(control) - formLeft, width);
    Type("#");
    Pump();
    EXPECT_FALSE(margin.On());
    EXPECT_EQ(ControlLeft(control), formLeft);
}

}  // namespace
