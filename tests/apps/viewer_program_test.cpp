// The viewer's program in-process: its keys, prompts, searches, reloads and
// follow mode through the host and the platform's input, with no X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>

#include "viewer_session.h"
#include "wake_counter.h"

namespace {

using namespace viewer_session;

constexpr int kLines = 500, kNeedleLine = 321;
constexpr UINT kF3 = VK_F1 + 2, kF5 = VK_F1 + 4;

std::string LineText(int n, bool needle) {
    char line[64];
    std::snprintf(line, sizeof line, "line %03d %s text\n", n, needle ? "holds the needle" : "is plain filler ");
    return line;
}
const int kLineBytes = int(LineText(1, false).size());

std::string Lines(std::initializer_list<int> needles = {kNeedleLine}) {
    std::string text;
    for (int n = 1; n <= kLines; ++n) text += LineText(n, std::find(needles.begin(), needles.end(), n) != needles.end());
    return text;
}

std::string LogLines(int first, int last) {
    std::string text;
    for (int n = first; n <= last; ++n) {
        char line[40];
        std::snprintf(line, sizeof line, "line %03d of the log\n", n);
        text += line;
    }
    return text;
}
const int kLogLineBytes = int(LogLines(1, 1).size());

void Append(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary | std::ios::app) << bytes; }
void Rewrite(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }

using ViewerProgramKeys = ViewerSession;

// G and g, b and space, / with Escape and with Enter, q.
TEST_F(ViewerProgramKeys, PagerKeysMoveSearchAndQuit) {
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("pager.txt", Lines())));
    Type("G");
    Pump();
    const auto [lastTop, lastBottom] = LinesShown(Status());
    ASSERT_EQ(lastBottom, kLines) << Status();
    const long rows = lastBottom - lastTop + 1;
    ASSERT_GT(rows, 5);
    Type("b");
    Pump();
    EXPECT_EQ(LinesShown(Status()).first, lastTop - rows) << "b goes a page up";
    Type(" ");
    Pump();
    EXPECT_EQ(LinesShown(Status()).first, lastTop) << "space goes a page down";
    Type("g");
    Pump();
    const std::string home = Status();
    EXPECT_EQ(LinesShown(home).first, 1);
    Type("/ab");
    Pump();
    EXPECT_EQ(Status(), "Search for (regular expression, match case): ab_   (Enter: go, Escape: cancel)");
    Press(VK_BACK);
    Pump();
    EXPECT_EQ(Status(), "Search for (regular expression, match case): a_   (Enter: go, Escape: cancel)");
    Press(VK_ESCAPE);
    Pump();
    EXPECT_EQ(Status(), home) << "Escape closed the question without searching";
    Type("/needle");
    Press(VK_RETURN);
    Pump();
    EXPECT_EQ(SelectedLines(StatusTexts()), (std::vector<long>{kNeedleLine}));
    EXPECT_EQ(Number("SelStart"), (kNeedleLine - 1) * kLineBytes + 19);
    Type("q");
    EXPECT_FALSE(Pump()) << "q quits";
}

// Go to line: 0 is line 1, past the end is the last page (never an error),
// and a search starts from the line gone to, in the dialog and with n and N.
TEST_F(ViewerProgramKeys, GoToLineBoundsAndSearchFromTheLineGoneTo) {
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("goto.txt", Lines({30, 321, 450}))));
    const auto goTo = [this](const std::string& line) {
        Press('G', true);
        Type(line);
        Press(VK_RETURN);
        Pump();
        return Status();
    };
    EXPECT_EQ(LinesShown(goTo("0")).first, 1);
    const auto [top, bottom] = LinesShown(goTo("99999"));
    EXPECT_EQ(bottom, kLines);
    EXPECT_GT(top, 400) << "the last page, not the last line alone";
    EXPECT_EQ(LinesShown(goTo("100")).first, 100);
    Press('F', true);
    FindInTheDialog("needle");
    Pump();
    EXPECT_FALSE(dialogLeftOpen_);
    Type("n");
    Pump();
    Type("NNN");
    Pump();
    const std::string transcript = TranscriptText();
    EXPECT_EQ(transcript.find("error "), std::string::npos) << transcript;
    // From line 100 the dialog finds line 321, not 30; n goes on, N goes back past the start.
    const std::vector<std::string> texts = StatusTexts();
    EXPECT_EQ(SelectedLines(texts), (std::vector<long>{321, 450, 321, 30}));
    const size_t notFound = NextWith(texts, 0, "| \"needle\" not found");
    ASSERT_LT(notFound, texts.size());
    EXPECT_NE(transcript.find("beep\nstatus = " + kvhost::QuoteText(texts[notFound])), std::string::npos) << transcript;
}

// F3 with no text yet opens the Find dialog; Find Next there with a text
// that is nowhere says so and beeps, and F3 then says it again.
TEST_F(ViewerProgramKeys, FindNextWithoutATextOpensTheDialogAndAMissIsTold) {
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("absent.txt", Lines())));
    Press(kF3);
    FindInTheDialog("absent");
    Pump();
    EXPECT_FALSE(dialogLeftOpen_);
    const std::string afterDialog = TranscriptText();
    const size_t complete = afterDialog.find("event SearchComplete");
    ASSERT_NE(complete, std::string::npos) << afterDialog;
    EXPECT_NE(afterDialog.find("beep\n", complete), std::string::npos);
    EXPECT_NE(Status().find("| \"absent\" not found"), std::string::npos) << Status();
    Press(kF3);
    Pump();
    const std::string again = TranscriptText().substr(afterDialog.size());
    EXPECT_NE(again.find("event SearchComplete"), std::string::npos) << again;
    EXPECT_NE(again.find("beep\n"), std::string::npos) << "F3 beeps too";
}

// N against a byte-by-byte scan backwards over a file of many chunks, with
// the text in mixed case.
TEST_F(ViewerProgramKeys, SearchBackwardsFindsWhatAByteByByteScanFinds) {
    std::string bytes;
    std::mt19937 random(7);
    const char* spellings[] = {"needle", "NEEDLE", "nEeDlE", "needles"};
    for (int n = 1; n <= 6000; ++n) {
        bytes += "entry " + std::to_string(n) + std::string(size_t(random() % 40), '.');
        if (random() % 500 == 0) bytes += std::string(" ") + spellings[random() % 4];
        bytes += " needl nee dle\n";
    }
    std::vector<long> expected;
    for (long p = long(bytes.size()) - 6; p >= 0 && expected.size() < 5; --p) {
        bool all = true;
        for (int j = 0; all && j < 6; ++j)
            all = std::toupper(static_cast<unsigned char>(bytes[size_t(p + j)])) == "NEEDLE"[j];
        if (all) expected.push_back(p);
    }
    ASSERT_EQ(expected.size(), 5u) << "the generated file holds too few hits";
    std::vector<long> expectedLines;
    for (long p : expected) expectedLines.push_back(1 + std::count(bytes.begin(), bytes.begin() + p, '\n'));

    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("mixed.log", bytes)));
    Type("/needle");
    Press(VK_RETURN);
    Pump();
    Type("G");
    Pump();
    Press(kF3, false, true);
    Type("NNNN");
    Pump();
    std::vector<long> found = SelectedLines(StatusTexts());
    ASSERT_FALSE(found.empty());
    found.erase(found.begin());  // the first hit forward, before G
    EXPECT_EQ(found, expectedLines);
    EXPECT_EQ(Number("SelStart"), expected.back());
    EXPECT_EQ(Number("SelLength"), 6);
}

// Keys typed after the dialog is closed scroll the control again, and the
// status bar names the line the text was found on (not where the search began).
TEST_F(ViewerProgramKeys, AfterTheFindDialogTheKeysScrollAndTheStatusNamesTheFoundLine) {
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("found.txt", Lines())));
    Press('F', true);
    FindInTheDialog("needle");
    Press(VK_DOWN);
    Press(VK_DOWN);
    Pump();
    EXPECT_FALSE(dialogLeftOpen_);
    const std::string lines = TranscriptText();
    const size_t found = lines.rfind("event SearchComplete");
    ASSERT_NE(found, std::string::npos) << lines;
    const size_t key = lines.find("event KeyDown", found);
    ASSERT_NE(key, std::string::npos) << "the keys after the dialog did not reach the control";
    EXPECT_NE(lines.find("event TopIndexChange", key), std::string::npos);
    EXPECT_NE(lines.find("| Selection: line " + std::to_string(kNeedleLine) + ", 6 bytes"), std::string::npos);
}

// A file that cannot be shown: the reason in plain words (the control's code
// only in the transcript) and a title that names no file; Ctrl+O then opens
// another one. (A file too large for the control is shown through a window
// on it: see viewer_window_test.cpp.)
TEST_F(ViewerProgramKeys, ARefusedFileIsReportedAndCtrlOOpensAnother) {
    const std::string good = WriteFile("good.txt", Lines());
    struct Case {
        std::string name, reason;
        long long size;  // -1: the file does not exist
        bool controlRefuses;
    } cases[] = {
        {"absent.txt", "no such file", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string refused = c.size < 0 ? TestTempPath(c.name) : WriteFile(c.name, "");
        if (c.size >= 0) std::filesystem::resize_file(refused, std::uintmax_t(c.size));
        ASSERT_NO_FATAL_FAILURE(Start(refused));
        EXPECT_EQ(title_, "kvfd - no file");
        EXPECT_NE(Status().find("cannot open '" + refused + "': " + c.reason), std::string::npos) << Status();
        EXPECT_EQ(Status().find("380"), std::string::npos) << Status();
        EXPECT_EQ(TranscriptText().find("error 380: ") != std::string::npos, c.controlRefuses);
        Press('O', true);
        Type(good);
        Press(VK_RETURN);
        Pump();
        EXPECT_EQ(title_, "kvfd - " + std::filesystem::path(good).filename().string());
        EXPECT_EQ(LinesShown(Status()).first, 1) << Status();
        program_->Stop();
        program_.reset();
    }
}

// A drop while the Find dialog is open does not load inside the dialog's
// SearchDialog set: the dialog closes, and the file opens after.
TEST_F(ViewerProgramKeys, AFileDroppedOnTheFindDialogOpensOnceTheDialogHasClosed) {
    const std::string other = WriteFile("other.txt", LogLines(1, 7));
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("first.txt", Lines())));
    Press('F', true);
    Drop(other);
    Pump();
    EXPECT_FALSE(dialogLeftOpen_) << "the drop should have closed the dialog";
    EXPECT_EQ(FindDialogWindow(), HWND(0));
    EXPECT_EQ(title_, "kvfd - " + std::filesystem::path(other).filename().string());
    EXPECT_EQ(Number("TotalLines"), 7);
    EXPECT_NE(Status().find(" of 7 ("), std::string::npos) << Status();
}

// ---- A file that changes while it is shown ------------------------------------

class ViewerProgramWatch : public ViewerSession {
protected:
    void Start(int lines, ViewOptions options = {}) {
        file_ = WriteFile("app.log", LogLines(1, lines));
        ASSERT_NO_FATAL_FAILURE(ViewerSession::Start(file_, options));
    }
    std::string file_;
};

TEST_F(ViewerProgramWatch, ReloadKeepsTheTopLineAndTheSelectionAndATruncationIsTold) {
    ASSERT_NO_FATAL_FAILURE(Start(500));
    Press('G', true);
    Type("200");
    Press(VK_RETURN);
    Drag(100, 100, 140);
    Pump();
    const int32_t selStart = Number("SelStart"), selLength = Number("SelLength");
    ASSERT_GT(selLength, 0);
    Append(file_, LogLines(501, 520));
    Poll();
    const std::string grown = Status();
    EXPECT_NE(grown.find("| file has grown by " + std::to_string(20 * kLogLineBytes) + " bytes: F5 reloads, F follows"),
              std::string::npos)
        << grown;
    const size_t selection = grown.find("| Selection: line ");
    ASSERT_NE(selection, std::string::npos) << grown;
    Press(kF5);
    Pump();
    const std::string reloaded = Status();
    EXPECT_NE(reloaded.find(" of 520 ("), std::string::npos) << reloaded;
    EXPECT_EQ(LinesShown(reloaded).first, 200);
    EXPECT_EQ(Number("SelStart"), selStart);
    EXPECT_EQ(Number("SelLength"), selLength);
    EXPECT_EQ(reloaded.substr(std::min(reloaded.size(), reloaded.find("| Selection: line "))),
              grown.substr(selection, grown.find(" | file") - selection));
    Rewrite(file_, "");
    Poll();
    EXPECT_NE(Status().find("| file was truncated to 0 bytes: F5 reloads"), std::string::npos) << Status();
}

// At the end: the last line on the last row. Growth, truncation (as
// copytruncate rotates) and replacement (as a rename rotates) keep the end;
// a scroll up ends follow mode, and End twice starts it again.
TEST_F(ViewerProgramWatch, FollowKeepsTheEndThroughGrowthTruncationAndRotationUntilScrolledUp) {
    ViewOptions options;
    options.follow = true;
    ASSERT_NO_FATAL_FAILURE(Start(10, options));
    EXPECT_NE(Status().find("| Following"), std::string::npos) << Status();
    Append(file_, LogLines(11, 100));
    Poll();
    const auto grown = LinesShown(Status());
    EXPECT_GT(grown.first, 1) << "the view did not move to the end";
    EXPECT_EQ(grown.second, 100);
    Rewrite(file_, LogLines(1, 3));
    Poll();
    EXPECT_EQ(LinesShown(Status()), std::make_pair(1L, 3L)) << Status();
    EXPECT_NE(Status().find("app.log was truncated: reloaded from its start"), std::string::npos) << Status();
    Append(file_, LogLines(4, 103));
    Poll();
    EXPECT_EQ(LinesShown(Status()).second, 103) << Status();
    const std::string rotated = file_ + ".new";
    std::ofstream(rotated, std::ios::binary) << LogLines(1, 50);
    std::filesystem::rename(rotated, file_);
    Poll();
    // As the reload shows it: the longer message then takes a row from the
    // control, whose view stays at the end (the status says so at the next event).
    const std::vector<std::string> reloaded = StatusTexts();
    const size_t replaced = NextWith(reloaded, 0, "app.log was replaced: reloaded from its start");
    ASSERT_LT(replaced, reloaded.size());
    EXPECT_EQ(LinesShown(reloaded[replaced]).second, 50) << reloaded[replaced];
    EXPECT_EQ(Number("TopLineNumber"), 50 - VisibleRowsNow() + 1);
    Press(VK_UP);
    Pump();
    // The bar's rows change with the message, and the control's with them.
    const std::vector<std::string> texts = StatusTexts();
    const size_t off = NextWith(texts, 0, "Follow mode off (scrolled up)");
    ASSERT_LT(off, texts.size());
    EXPECT_LT(LinesShown(texts[off]).second, 50) << texts[off];
    Append(file_, LogLines(51, 60));
    Poll();
    EXPECT_NE(Status().find("file has grown by " + std::to_string(10 * kLogLineBytes) + " bytes"), std::string::npos)
        << Status();
    Press(VK_END);
    Press(VK_END);
    Pump();
    EXPECT_NE(Status().find("| Following"), std::string::npos) << Status();
    EXPECT_NE(Status().find(" of 60 ("), std::string::npos) << Status();
    EXPECT_EQ(LinesShown(Status()).second, 60);
    Type("F");
    Pump();
    EXPECT_NE(Status().find("Follow mode off (F)"), std::string::npos) << Status();
}

// A file removed while shown stays shown and is said to be gone; one that
// appears under a name that was missing is offered for loading.
// Woken by the file watch instead of its tick, as the window's viewer is:
// each burst of appended lines, however many, is shown whole at the next
// wake-up, and the view stays at the end.
TEST_F(ViewerProgramWatch, FollowWokenByTheWatchShowsEveryBurstOfAppendedLines) {
    ViewOptions options;
    options.follow = true;
    ASSERT_NO_FATAL_FAILURE(Start(40, options));
    WakeCounter wakes;
    program_->WakeOnFileNews(wakes.Callback());
    long total = 40;
    size_t woken = 0;
    for (const long burst : {1L, 3L, 25L, 2L}) {
        for (long line = total + 1; line <= total + burst; ++line) Append(file_, LogLines(line, line));
        total += burst;
        woken = wakes.WaitFor(woken + 1);
        FileNews();
        Pump();
        EXPECT_EQ(LinesShown(Status()).second, total) << "after a burst of " << burst << ": " << Status();
        EXPECT_NE(Status().find("of " + std::to_string(total) + " "), std::string::npos) << Status();
        EXPECT_NE(Status().find("| Following"), std::string::npos) << Status();
    }
}

TEST_F(ViewerProgramWatch, AGoneFileIsToldAndANewOneOffered) {
    ASSERT_NO_FATAL_FAILURE(Start(20));
    std::filesystem::remove(file_);
    Poll();
    EXPECT_NE(Status().find(" of 20 ("), std::string::npos) << Status();
    EXPECT_NE(Status().find("| file is gone"), std::string::npos) << Status();
    // Opening the name again fails and leaves the file shown.
    program_->Open(file_);
    Pump();
    EXPECT_NE(Status().find(" of 20 ("), std::string::npos) << Status();
    EXPECT_NE(Status().find("cannot open '" + file_ + "': no such file"), std::string::npos) << Status();
    Rewrite(file_, LogLines(1, 5));
    Poll();
    EXPECT_NE(Status().find("F5 reloads"), std::string::npos) << Status();
    Press(kF5);
    Pump();
    EXPECT_NE(Status().find(" of 5 ("), std::string::npos) << Status();
}

}  // namespace
