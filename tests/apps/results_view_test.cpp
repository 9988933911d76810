// The viewer's results view in-process: its rows against a plain scan of the
// file, the jump from a result to its line, a growing file, cancelling, and
// the prompt's toggles.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "hole_lines.h"
#include "kv16/gdi.h"
#include "results_view.h"
#include "sparse_blocks.h"
#include "viewer_session.h"

namespace {

using namespace viewer_session;

constexpr size_t kBlockBytes = size_t(1) << 20;  // a worker's block of the filter scan
constexpr size_t kChunkBytes = 65534;           // the control's read chunk
constexpr size_t kLongLine = 70000;             // past 64 KB

using LineTest = std::function<bool(const std::string& line)>;

std::string Digits(int64_t n) { return std::to_string(n); }

// The rows a plain scan of `text` gives: each line holding a match, without
// its '\n' and a '\r' before it, after its number right-aligned to the width
// of the last line's number.
std::string ExpectedRows(const std::string& text, const LineTest& matches) {
    int64_t lines = int64_t(std::count(text.begin(), text.end(), '\n')) + (!text.empty() && text.back() != '\n');
    const size_t width = Digits(std::max<int64_t>(lines, 1)).size();
    std::string rows;
    size_t at = 0;
    for (int64_t n = 1; at < text.size(); ++n) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (matches(line)) rows += std::string(width - std::min(width, Digits(n).size()), ' ') + Digits(n) + ": " + line + "\n";
        at = end + 1;
    }
    return rows;
}

bool Straddles(size_t begin, size_t end, size_t edge) { return begin / edge != end / edge || begin % edge == 0; }

// Lines of about 60 bytes over three blocks of the scan; every line that holds
// a block's or a chunk's edge holds the needle, every seventh ends in CR LF,
// one is longer than 64 KB, and the last has no line feed.
std::string EdgeFile() {
    std::string text;
    for (int n = 1; text.size() < 3 * kBlockBytes + 1000; ++n) {
        std::string body = "line " + std::to_string(n) + (n % 13 == 0 ? " eRRoR user=" + std::to_string(n) + " done"
                                                           : n % 5 == 0 ? " user=42 plain"
                                                                        : " filler of the log, user=x");
        if (n == 500) body += std::string(kLongLine, 'x') + " needle at the end of a long line";
        const std::string feed = n % 7 == 0 ? "\r\n" : "\n";
        const size_t end = text.size() + body.size() + feed.size() - 1;
        if (Straddles(text.size(), end, kBlockBytes) || Straddles(text.size(), end, kChunkBytes))
            body += " needle on an edge";
        text += body + feed;
    }
    return text + "needle on the last line, with no line feed";
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class ResultsViewTest : public ViewerSession {
protected:
    // The viewer on `text` with the results view opened by --filter, its scan ended.
    void StartFiltered(const std::string& text, const std::string& pattern, PatternOptions flags = {},
                       bool follow = false) {
        file_ = WriteFile("filtered.log", text);
        StartFilteredFile(pattern, flags, follow);
    }
    // The same on the file at file_.
    void StartFilteredFile(const std::string& pattern, PatternOptions flags = {}, bool follow = false) {
        ViewOptions options;
        options.filter = pattern;
        options.pattern = flags;
        options.follow = follow;
        ASSERT_NO_FATAL_FAILURE(Start(file_, options));
        Finish();
    }
    // The input so far taken, then the filter's scan ended and shown.
    void Finish() {
        Pump();
        program_->FinishResults();
        Pump();
    }
    int32_t ResultsNumber(const char* property) {
        kvhost::Value v;
        EXPECT_TRUE(program_->Results()->Get(property, &v).Ok()) << property;
        return v.number;
    }
    ino_t SpoolInode() {
        kvhost::Value name;
        EXPECT_TRUE(program_->Results()->Get("FileName", &name).Ok());
        struct stat info {};
        EXPECT_EQ(stat(name.text.c_str(), &info), 0);
        return info.st_ino;
    }
    // What the results control shows: its spool file.
    std::string ResultsText() {
        kvhost::Value name;
        EXPECT_TRUE(program_->Results()->Get("FileName", &name).Ok());
        return ReadAll(name.text);
    }
    // Filters `text` with `pattern` (a pattern or a query) and checks the rows,
    // the count and the status against the lines `matches` selects; the count.
    int64_t ExpectRowsOf(const std::string& text, const std::string& pattern, PatternOptions flags,
                         const LineTest& matches) {
        StartFiltered(text, pattern, flags);
        if (HasFatalFailure()) return 0;
        const std::string expected = ExpectedRows(text, matches);
        const int64_t count = int64_t(std::count(expected.begin(), expected.end(), '\n'));
        EXPECT_GT(count, 3);
        EXPECT_EQ(ResultsText(), expected);
        EXPECT_EQ(ResultsNumber("TotalLines"), count);
        EXPECT_NE(Status().find("): " + std::to_string(count) + " lines"), std::string::npos) << Status();
        return count;
    }
    // Appends `bytes` to the followed file (and to `text`, what it holds) and
    // lets the viewer see them and finish the results.
    void AppendAndLook(const std::string& bytes, std::string& text) {
        std::ofstream(file_, std::ios::binary | std::ios::app) << bytes;
        text += bytes;
        Poll();
        Finish();
    }
    std::string file_;
};

TEST_F(ResultsViewTest, RowsAreTheMatchingLinesOfAPlainScan) {
    const std::string text = EdgeFile();
    struct Case {
        std::string pattern;
        PatternOptions flags;
        LineTest matches;
    } cases[] = {
        {"needle", {true, false}, [](const std::string& l) { return l.find("needle") != std::string::npos; }},
        {"error", {true, true}, [](const std::string& l) { return Lower(l).find("error") != std::string::npos; }},
        {"user=[0-9]+ ", {false, false},
         [](const std::string& l) { return std::regex_search(l, std::regex("user=[0-9]+ ")); }},
        {"ERROR|NEEDLE", {false, true},
         [](const std::string& l) { return std::regex_search(l, std::regex("error|needle", std::regex::icase)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const int64_t count = ExpectRowsOf(text, c.pattern, c.flags, c.matches);
        if (HasFatalFailure()) return;
        program_->Stop();
        const std::string transcript = TranscriptText();
        EXPECT_NE(transcript.find("results.TotalLines = " + std::to_string(count) + "\n"), std::string::npos);
        EXPECT_NE(transcript.find("results.TopLineNumber = 1\n"), std::string::npos);
        EXPECT_NE(transcript.find("results.SelStart = 0\n"), std::string::npos);
        EXPECT_EQ(transcript.find("results.ms = -1"), std::string::npos) << "the results were complete";
        program_.reset();
    }
}

// A query's rows are the lines a plain evaluation of it, line by line,
// selects; each term takes the prompt's literal and case rules.
TEST_F(ResultsViewTest, AQuerysRowsAreTheLinesItsPerLineEvaluationSelects) {
    const std::string text = EdgeFile();
    const auto has = [](const std::string& l, const char* word) { return l.find(word) != std::string::npos; };
    struct Case {
        std::string query;
        PatternOptions flags;
        LineTest matches;
    } cases[] = {
        {"needle AND NOT eRRoR", {true, false},
         [&](const std::string& l) { return has(l, "needle") && !has(l, "eRRoR"); }},
        {"eRRoR OR user=4[0-9] AND NOT needle", {false, false},
         [&](const std::string& l) {
             return has(l, "eRRoR") || (std::regex_search(l, std::regex("user=4[0-9]")) && !has(l, "needle"));
         }},
        {"NOT FILLER AND NOT error", {true, true},
         [&](const std::string& l) { return !has(Lower(l), "filler") && !has(Lower(l), "error"); }},
        {"\"user=42 plain\" and not (\"line 1\" or \"line 2\")", {true, false},
         [&](const std::string& l) { return has(l, "user=42 plain") && !has(l, "line 1") && !has(l, "line 2"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        ExpectRowsOf(text, c.query, c.flags, c.matches);
        if (HasFatalFailure()) return;
        program_.reset();
    }
}

// The holes of a sparse file, each longer than the longest line a scan
// holds, are stepped over: a line of NULs alone is no result unless the
// query takes it, and then its row is the longest run of NULs kept. The
// line numbers are the file's.
TEST_F(ResultsViewTest, ASparseFilesHolesAreSteppedOver) {
    using namespace sparse_blocks;
    const std::vector<std::string> blocks{Padded("first needle\n"), Padded("\nneedle in the middle\n"),
                                          Padded("\nlast needle\n")};
    file_ = WriteFile("sparse.log", "");
    ASSERT_NO_FATAL_FAILURE(PutBlocks(file_, blocks, off_t(150) << 20));
    const std::string nuls(size_t(logscan::kNulRunKept), '\0');
    const struct {
        const char* query;
        std::string rows;
    } cases[] = {
        {"needle", "1: first needle\n4: needle in the middle\n7: last needle\n"},
        {"NOT needle", "2: " + PaddingOf(blocks[0]) + "\n3: " + nuls + "\n5: " + PaddingOf(blocks[1]) + "\n6: " + nuls +
                           "\n8: " + PaddingOf(blocks[2]) + "\n"},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(StartFilteredFile(c.query, {true, false}));
        const std::string rows = ResultsText();
        EXPECT_TRUE(rows == c.rows) << c.query << ": " << rows.size() << " bytes, " << c.rows.size() << " expected";
        const auto count = std::count(c.rows.begin(), c.rows.end(), '\n');
        EXPECT_NE(Status().find("): " + std::to_string(count) + " lines"), std::string::npos) << Status();
        program_.reset();
    }
}

// In follow mode a query's new matches are appended as one pattern's are.
TEST_F(ResultsViewTest, AQueryFollowsAGrowingFile) {
    const LineTest matches = [](const std::string& l) {
        return l.find("needle") != std::string::npos && l.find("plain") == std::string::npos;
    };
    std::string text = "a needle\nplain needle\nplain\n";
    ASSERT_NO_FATAL_FAILURE(StartFiltered(text, "needle AND NOT plain", {true, false}, true));
    ASSERT_EQ(ResultsText(), ExpectedRows(text, matches));
    const ino_t spool = SpoolInode();
    for (const std::string bytes : {"needle plain\nneedle two\n", "three needles\n"}) {
        AppendAndLook(bytes, text);
        EXPECT_EQ(ResultsText(), ExpectedRows(text, matches));
    }
    EXPECT_EQ(SpoolInode(), spool) << "appended to, not made again";
    EXPECT_NE(Status().find("): 3 lines"), std::string::npos) << Status();
}

// A query that does not read is told with where it went wrong and a beep;
// the results shown stay.
TEST_F(ResultsViewTest, ABadQueryIsToldWhereItWentWrong) {
    ASSERT_NO_FATAL_FAILURE(StartFiltered("one error\ntwo\n", "error"));
    const struct {
        const char* typed;
        const char* says;
    } cases[] = {
        {"error AND", "| not a query: expected a pattern at the end (at byte 9)"},
        {"error OR AND two", "| not a query: expected a pattern before the operator (at byte 9)"},
        {"(error OR two", "| not a pattern: "},  // no group: one pattern, its parenthesis open
        {"error AND tw(o", "| not a query: missing closing parenthesis (at byte 14)"},
        {"\"error\" and \"two", "| not a query: the quote is not closed (at byte 12)"},
    };
    for (const auto& [typed, says] : cases) {
        Type("&");
        Type(typed);
        Press(VK_RETURN);
        Pump();
        EXPECT_NE(Status().find(says), std::string::npos) << typed << ": " << Status();
        EXPECT_EQ(ResultsNumber("TotalLines"), 1) << typed;
    }
}

// Enter on the selected result, or on the top one, and a double-click: the
// main view shows the line at its top, selected whole.
TEST_F(ResultsViewTest, EnterAndADoubleClickShowTheResultsLineSelected) {
    std::string text;
    const int needles[] = {30, 321, 450};
    for (int n = 1; n <= 500; ++n)
        text += "line " + std::to_string(n) + (std::find(std::begin(needles), std::end(needles), n) != std::end(needles)
                                                   ? " holds the needle\n"
                                                   : " is filler\n");
    ASSERT_NO_FATAL_FAILURE(StartFiltered(text, "needle"));
    const auto lineStart = [&](int n) {
        size_t at = 0;
        for (int k = 1; k < n; ++k) at = text.find('\n', at) + 1;
        return int32_t(at);
    };
    const auto expectShown = [&](int n) {
        EXPECT_EQ(Number("TopLineNumber"), n);
        EXPECT_EQ(Number("SelStart"), lineStart(n));
        EXPECT_EQ(Number("SelLength"), lineStart(n + 1) - lineStart(n));
        EXPECT_NE(Status().find("| Selection: line " + std::to_string(n) + ","), std::string::npos) << Status();
    };
    Press(VK_TAB);
    Press(VK_RETURN);
    Pump();
    ASSERT_NO_FATAL_FAILURE(expectShown(30)) << "no result selected: the top one";
    Press(VK_DOWN);  // the results view scrolls: its top row is the second result
    Press(VK_RETURN);
    Pump();
    ASSERT_NO_FATAL_FAILURE(expectShown(321));
    Press(VK_HOME);
    DoubleClick(program_->Results()->Window(), 40, 6);  // the top row: the first result again
    Pump();
    ASSERT_NO_FATAL_FAILURE(expectShown(30));
    Press(VK_DOWN);
    DoubleClick(program_->Results()->Window(), 40, 6);  // the second
    Pump();
    ASSERT_NO_FATAL_FAILURE(expectShown(321));
    EXPECT_EQ(ResultsNumber("LineNumber"), 2) << "the click selected the row";
    Press(VK_TAB);
    Press(VK_DOWN);
    Pump();
    EXPECT_EQ(Number("TopLineNumber"), 322) << "Tab gave the keyboard back to the main view";
}

// In follow mode, lines appended to the file are matched as they come; a
// last line still without its line feed waits for it.
TEST_F(ResultsViewTest, AGrowingFileAddsItsNewMatchesOnce) {
    const LineTest matches = [](const std::string& l) { return l.find("needle") != std::string::npos; };
    std::string text = EdgeFile() + "\n";
    ASSERT_NO_FATAL_FAILURE(StartFiltered(text, "needle", {true, false}, true));
    ASSERT_EQ(ResultsText(), ExpectedRows(text, matches));
    const ino_t spool = SpoolInode();
    const std::string more[] = {"a new needle\r\nplain\nthe needle without its feed", " now complete\nneedle\n",
                                std::string(kLongLine, 'y') + " needle\n"};
    for (const std::string& bytes : more) {
        AppendAndLook(bytes, text);
    }
    EXPECT_EQ(ResultsText(), ExpectedRows(text, matches));
    EXPECT_EQ(SpoolInode(), spool) << "appended to, not made again";
    // A truncated file is matched again from its start, into a new spool.
    text = "needle once more\nplain\n";
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << text;
    Poll();
    Finish();
    EXPECT_EQ(ResultsText(), ExpectedRows(text, matches));
    EXPECT_NE(SpoolInode(), spool);
}

// Escape while the scan runs stops it: the rows found so far are the first
// rows of the whole results, and the status says where it stopped.
TEST_F(ResultsViewTest, EscapeStopsTheScanWithTheFirstRowsKept) {
    std::string text;
    for (int n = 1; text.size() < (size_t(48) << 20); ++n) text += "line " + std::to_string(n) + " matches\n";
    file_ = WriteFile("long.log", text);
    ASSERT_NO_FATAL_FAILURE(Start(file_));
    Type("&matches");
    Press(VK_RETURN);
    Press(VK_ESCAPE);
    ASSERT_TRUE(Pump()) << "Escape stopped the scan, it did not quit";
    Finish();
    const std::string shown = ResultsText();
    const std::string all = ExpectedRows(text, [](const std::string&) { return true; });
    EXPECT_EQ(all.compare(0, shown.size(), shown), 0) << "the rows kept are the first ones";
    const bool stopped = Status().find(", stopped at ") != std::string::npos;
    EXPECT_TRUE(stopped || shown == all) << Status();
    EXPECT_EQ(Status().find("so far"), std::string::npos) << Status();
    Press(VK_ESCAPE);
    EXPECT_TRUE(Pump()) << "with no scan running, Escape goes to the control";
    Type("q");
    EXPECT_FALSE(Pump()) << "q quits";
}

// The bar between the views moves with the mouse, and a row at a time with
// Ctrl+Up and Ctrl+Down; the main view takes what the results view gives up.
TEST_F(ResultsViewTest, TheSplitterMovesWithTheMouseAndTheKeys) {
    std::string text;
    for (int n = 1; n <= 200; ++n) text += "line " + std::to_string(n) + (n % 3 ? " plain\n" : " needle\n");
    ASSERT_NO_FATAL_FAILURE(StartFiltered(text, "needle"));
    const HWND main = program_->Display()->Window(), results = program_->Results()->Window();
    const auto height = [](HWND window) {
        RECT r;
        GetWindowRect(window, &r);
        return r.bottom - r.top;
    };
    const int resultsBefore = height(results), mainBefore = height(main);
    ASSERT_GT(resultsBefore, 40);
    RECT mainRect;
    GetWindowRect(main, &mainRect);
    POINT bar{100, int16_t(mainRect.bottom + Splitter::kThickness / 2)};
    ScreenToClient(main, &bar);
    Drag(bar.x, bar.y, int16_t(bar.y - 50));
    Pump();
    EXPECT_EQ(height(results), resultsBefore + 50);
    EXPECT_EQ(height(main), mainBefore - 50);
    Press(VK_DOWN, true);
    Pump();
    const int shorter = height(results);
    EXPECT_LT(shorter, resultsBefore + 50);
    EXPECT_GT(shorter, resultsBefore + 50 - 30) << "a row, not more";
    EXPECT_EQ(height(main) + shorter, mainBefore + resultsBefore);
    Press(VK_UP, true);
    Pump();
    EXPECT_GT(height(results), shorter);
}

// The results view loads its spool in the code page the main file chose,
// also after another file is opened.
TEST_F(ResultsViewTest, ResultsAreReadAsTheMainFileIs) {
    ASSERT_NO_FATAL_FAILURE(StartFiltered("caf\xC3\xA9 needle\nplain\n", "needle"));
    EXPECT_EQ(GetACP(), CP_UTF8);
    // Long enough for the encoding guess to take it for Latin-1.
    const std::string latin1 = "le caf\xE9 est pr\xEAt, la cr\xE8me br\xFBl\xE9\x65 aussi: d\xE9j\xE0 servi \xE0 la fen\xEAtre needle";
    program_->Open(WriteFile("latin1.log", latin1 + "\n"));
    Finish();
    EXPECT_EQ(ResultsText(), "1: " + latin1 + "\n");
    EXPECT_EQ(GetACP(), kCodePageAnsi);
}

// The prompt shows how the pattern is read, Ctrl+R and Ctrl+A change it; a
// pattern that does not compile is told with a beep; Ctrl+W closes the view.
TEST_F(ResultsViewTest, ThePromptsTogglesABadPatternAndClosing) {
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("toggles.log", "one ERROR here\ntwo error there\n(three\n")));
    Type("&");
    Pump();
    Pump();  // a character with no key is text alone: what it posts runs in the next pump
    EXPECT_EQ(Status(), "Filter lines matching (regex, match case; Ctrl+R, Ctrl+A change it): _   (Enter: filter, "
                        "Escape: cancel)");
    Press('R', true);
    Press('A', true);
    Type("(");
    Pump();
    EXPECT_EQ(Status().substr(0, 49), "Filter lines matching (text, any case; Ctrl+R, Ct");
    Press(VK_RETURN);
    Finish();
    EXPECT_NE(Status().find("| Filter \"(\" (text, any case): 1 line"), std::string::npos) << Status();
    Type("&error");
    Press(VK_RETURN);
    Finish();
    EXPECT_NE(Status().find("| Filter \"error\" (text, any case): 2 lines"), std::string::npos) << Status();
    Type("&");
    Press('R', true);
    Type("(");
    Press(VK_RETURN);
    Pump();
    EXPECT_NE(Status().find("| not a pattern: "), std::string::npos) << Status();
    EXPECT_NE(TranscriptText().find("beep\n"), std::string::npos);
    Press('W', true);
    Pump();
    EXPECT_EQ(Status().find("Filter"), std::string::npos) << Status();
    EXPECT_FALSE(IsWindowVisible(program_->Results()->Window()));
}

}  // namespace

namespace {

// Past the most the control shows, the view keeps the rows that fit whole
// and says so (driven on controls of its own, with a small limit).
TEST_F(ResultsViewTest, ResultsPastTheLimitShowTheFirstRowsAndSaySo) {
    ASSERT_NO_FATAL_FAILURE(Start(""));  // the host, running
    std::string text;
    for (int n = 1; n <= 1000; ++n) text += "line " + std::to_string(n) + " needle\n";
    const std::string path = WriteFile("limited.log", text);
    kvhost::Form* form = kvhost::Host::Instance().CreateForm(400, 300, "limit");
    ASSERT_NE(form, nullptr);
    kvhost::PropError err;
    kvhost::Control* shown = form->CreateControl("Shown", 0, 0, 400, 150, {}, &err);
    kvhost::Control* found = form->CreateControl("Found", 0, 150, 400, 150, {}, &err);
    ASSERT_TRUE(shown && found) << err.text;
    Document main(shown, Encoding::Latin1, {}), results(found, Encoding::Latin1, {});
    ASSERT_TRUE(main.Load(path));
    const std::string all = ExpectedRows(text, [](const std::string&) { return true; });
    const size_t limit = 5000;
    const std::string fits = all.substr(0, all.rfind('\n', limit - 1) + 1);
    ResultsView view(int64_t{limit});
    view.Start(main, results, {"needle", true, false}, false);
    view.WaitForScan();
    view.Tick(results);
    ASSERT_FALSE(view.Running());
    kvhost::Value name;
    ASSERT_TRUE(found->Get("FileName", &name).Ok());
    EXPECT_EQ(ReadAll(name.text), fits);
    const int64_t rows = int64_t(std::count(fits.begin(), fits.end(), '\n'));
    EXPECT_EQ(results.Number("TotalLines"), rows);
    EXPECT_EQ(view.StatusPart(), "Filter \"needle\" (text, match case): " + std::to_string(rows) +
                                     " lines, the first part: the results view holds 5000 bytes at most");
}

}  // namespace
