// The viewer's own pattern searches: '/' and '?' with regular expressions,
// n and N, the literal and case toggles (Unicode letters folded), Escape,
// --search, and the worker's reads (linear, whatever the pattern).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "kv16/gdi.h"
#include "search_worker.h"
#include "viewer_session.h"

namespace {

using namespace viewer_session;

constexpr UINT kKeyA = 'A', kKeyR = 'R';

// Lines "entry N level=L user=U" with a few words of their own.
std::string LogFile() {
    std::string text;
    const char* levels[] = {"INFO", "DEBUG", "WARN", "INFO", "ERROR"};
    for (int n = 1; n <= 400; ++n) {
        text += "entry " + std::to_string(n) + " level=" + levels[n % 5] + " user=" + std::to_string(n * 37 % 1000);
        if (n == 123) text += " a.b then вошёл";
        if (n == 321) text += " aXb then ВОШЁЛ";
        text += "\n";
    }
    return text;
}

// The start of every match of `expression` in `text`, line by line (as std::regex sees it).
std::vector<long> MatchStarts(const std::string& text, const std::string& expression) {
    std::vector<long> starts;
    const std::regex re(expression);
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        const size_t end = text.find('\n', lineStart);
        const std::string line = text.substr(lineStart, end - lineStart);
        for (auto it = std::sregex_iterator(line.begin(), line.end(), re); it != std::sregex_iterator(); ++it)
            starts.push_back(long(lineStart) + long(it->position()));
        lineStart = end + 1;
    }
    return starts;
}

using ViewerSearch = ViewerSession;

// '/' with a regular expression and n find every match forward, '?' and n
// go backward, N turns; SelStart and SelLength are each match's.
TEST_F(ViewerSearch, RegularExpressionsForwardAndBackwardAgreeWithAReference) {
    const std::string text = LogFile();
    const std::vector<long> expected = MatchStarts(text, "user=9[0-9]+ ?");
    ASSERT_GT(expected.size(), 4u);
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("regex.log", text)));
    Type("/user=9[0-9]+ ?");
    Press(VK_RETURN);
    Pump();
    std::vector<long> forward = {Number("SelStart")};
    for (size_t i = 1; i < expected.size(); ++i) {
        Type("n");
        Pump();
        forward.push_back(Number("SelStart"));
    }
    EXPECT_EQ(forward, expected);
    Type("n");
    Pump();
    EXPECT_NE(Status().find("| \"user=9[0-9]+ ?\" not found"), std::string::npos) << Status();
    EXPECT_EQ(Number("SelStart"), expected.back()) << "a miss leaves the last hit";

    Type("G?level=(WARN|ERROR)");
    Press(VK_RETURN);
    Pump();
    const std::vector<long> levels = MatchStarts(text, "level=(WARN|ERROR)");
    EXPECT_EQ(Number("SelStart"), levels.back());
    Type("n");
    Pump();
    EXPECT_EQ(Number("SelStart"), levels[levels.size() - 2]) << "n goes on backward after ?";
    EXPECT_EQ(Number("SelLength"), int(std::string("level=WARN").size()));
    Type("N");
    Pump();
    EXPECT_EQ(Number("SelStart"), levels.back()) << "N turns";
    EXPECT_EQ(TranscriptText().find("error "), std::string::npos) << TranscriptText();
}

// Ctrl+R takes the text literally ("a.b" is then not "aXb"); Ctrl+A folds
// Unicode letters, and the prompt says which rules hold.
TEST_F(ViewerSearch, TheLiteralAndCaseTogglesApplyToTheNextPattern) {
    const std::string text = LogFile();
    const long dotted = long(text.find("a.b then")), crossed = long(text.find("aXb then"));
    const long lower = long(text.find("вошёл")), upper = long(text.find("ВОШЁЛ"));
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("toggles.log", text)));
    Type("g");
    Press(VK_DOWN);  // off the first line, so that g's search starts at the top
    Type("g/a.b then");
    Press(VK_RETURN);
    Pump();
    Type("n");
    Pump();
    EXPECT_EQ(Number("SelStart"), crossed) << "as a regular expression the dot is any byte";
    Type("g/");
    Press(kKeyR, true);
    Pump();
    EXPECT_NE(Status().find("Search for (literal text, match case): "), std::string::npos) << Status();
    Type("a.b then");
    Press(VK_RETURN);
    Type("n");
    Pump();
    EXPECT_EQ(Number("SelStart"), dotted) << "the literal text has one place only";
    EXPECT_NE(Status().find("not found"), std::string::npos) << Status();

    Type("g/ВОШЁЛ");
    Press(VK_RETURN);
    Pump();
    EXPECT_EQ(Number("SelStart"), upper) << "case matched";
    Type("g");
    Press(kKeyA, true);
    Pump();
    EXPECT_NE(Status().find("patterns: literal text, any case"), std::string::npos) << Status();
    Type("n");
    Pump();
    EXPECT_EQ(Number("SelStart"), lower) << "the current pattern follows the case toggle";
    EXPECT_EQ(Number("SelLength"), int(std::string("вошёл").size()));
    Type("n");
    Pump();
    EXPECT_EQ(Number("SelStart"), upper);
}

// Escape before the answer drops it: the view and the selection stay.
TEST_F(ViewerSearch, EscapeCancelsARunningSearch) {
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("cancel.log", LogFile())));
    const int32_t top = Number("TopLineNumber");
    Type("/ВОШЁЛ");
    Press(VK_RETURN);
    Press(VK_ESCAPE);
    ASSERT_TRUE(Pump()) << "Escape cancelled the search and did not quit";
    EXPECT_NE(Status().find("| search cancelled"), std::string::npos) << Status();
    EXPECT_EQ(Number("SelLength"), 0);
    EXPECT_EQ(Number("TopLineNumber"), top);
    Press(VK_ESCAPE);
    EXPECT_TRUE(Pump()) << "with no search running Escape goes to the control";
    Type("q");
    EXPECT_FALSE(Pump()) << "q quits";
}

// --search places the first view on the first match, with --ignore-case.
TEST_F(ViewerSearch, TheSearchOptionShowsTheFirstMatch) {
    const std::string text = LogFile();
    ViewOptions options;
    options.search = "вошёл";
    options.pattern.ignoreCase = true;
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("option.log", text), options));
    EXPECT_EQ(Number("SelStart"), long(text.find("вошёл")));
    EXPECT_EQ(SelectedLines(StatusTexts()), (std::vector<long>{123}));
    EXPECT_LE(Number("TopLineNumber"), 123);
    EXPECT_GE(Number("TopLineNumber") + VisibleRowsNow(), 123);
}

// A bad regular expression is told, and nothing moves.
TEST_F(ViewerSearch, ABadPatternIsTold) {
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("bad.log", LogFile())));
    Type("/user=(");
    Press(VK_RETURN);
    Pump();
    EXPECT_NE(Status().find("| bad pattern: "), std::string::npos) << Status();
    EXPECT_EQ(Number("SelLength"), 0);
}

// A file shown in Windows-1252: a pattern typed there (its bytes) finds the
// text as drawn, with its letters folded under Ctrl+A; the filter's query
// too; a pattern of the command line (UTF-8) is read in the file's code
// page, and one with a character that Windows-1252 lacks is told.
TEST_F(ViewerSearch, PatternsOfAWindows1252FileMatchItsTextAsShown) {
    const std::string text = "first line\nle caf\xE9 cr\xE8me\nLE CAF\xC9 NOIR\nun caf\xE9 noir\n";
    ViewOptions options;
    options.encoding = Encoding::Latin1;
    options.search = "caf\xC3\xA9";  // café, as a shell passes it
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("cp1252.log", text), options));
    ASSERT_EQ(GetACP(), kCodePageAnsi);
    EXPECT_EQ(Number("SelStart"), long(text.find("caf\xE9")));
    EXPECT_EQ(Number("SelLength"), 4);
    Type("/CAF\xC9");
    Press(VK_RETURN);
    Pump();
    EXPECT_EQ(Number("SelStart"), long(text.find("CAF\xC9"))) << Status();
    Press(kKeyA, true);  // any case
    Type("g/caf\xC9 noir");
    Press(VK_RETURN);
    Pump();
    EXPECT_EQ(Number("SelStart"), long(text.find("CAF\xC9 NOIR"))) << Status();
    EXPECT_EQ(Number("SelLength"), 9);  // folded, the control selects it as any hit
    Type("n");
    Pump();
    EXPECT_EQ(Number("SelStart"), long(text.find("caf\xE9 noir"))) << Status();
    Type("&");
    Press(kKeyA, true);
    Type("CAF\xE9 AND NOT cr\xC8me");
    Press(VK_RETURN);
    Pump();
    program_->FinishResults();
    Pump();
    kvhost::Value spool;
    ASSERT_TRUE(program_->Results()->Get("FileName", &spool).Ok());
    std::ifstream in(spool.text, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "3: LE CAF\xC9 NOIR\n4: un caf\xE9 noir\n");

    program_->Stop();
    program_.reset();
    options.search = "вошёл";
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("cp1252.log", text), options));
    EXPECT_NE(Status().find("| bad pattern: it holds characters that Windows-1252 does not have"), std::string::npos)
        << Status();
}

// ---- The worker ------------------------------------------------------------------

class WorkerFile : public ::testing::Test {
protected:
    void TearDown() override {
        if (!path_.empty()) std::filesystem::remove(path_);
    }
    std::string Write(const std::string& bytes) {
        path_ = WriteTestTempFile("worker.txt", bytes);
        return path_;
    }
    std::string path_;
};

// Backward over lines of 'a' with the pattern a...ab (80 bytes): one read of
// each byte, in blocks, and no match; forward likewise.
TEST_F(WorkerFile, APatternThatAlmostMatchesEverywhereCostsOneReadOfTheFile) {
    std::string bytes;
    const std::string line = std::string(100, 'a') + "\n";
    while (bytes.size() < (size_t(8) << 20)) bytes += line;
    const std::string path = Write(bytes);
    logscan::CompileError error;
    const auto pattern = logscan::Pattern::Compile({std::string(79, 'a') + "b", true, false}, error);
    ASSERT_TRUE(pattern) << error.message;
    for (const SearchDirection direction : {SearchDirection::Backward, SearchDirection::Forward}) {
        SearchWorker worker;
        const int64_t size = int64_t(bytes.size());
        int openError = 0;
        ASSERT_TRUE(worker.Start({path, pattern, direction, direction == SearchDirection::Backward ? size : 0, size},
                                 &openError));
        worker.WaitUntilDone();
        EXPECT_EQ(worker.BytesRead(), size) << "every byte decided once";
        EXPECT_EQ(worker.BytesToRead(), size);
        const SearchFound found = worker.Finish();
        EXPECT_FALSE(found.match.found);
        EXPECT_FALSE(found.match.cancelled);
    }
}

TEST_F(WorkerFile, AMatchComesWithItsTextAndAMissingFileIsAnError) {
    const std::string path = Write("one\ntwo ERROR three\n");
    logscan::CompileError error;
    const auto pattern = logscan::Pattern::Compile({"e(rr)?or", false, true}, error);
    SearchWorker worker;
    int openError = 0;
    ASSERT_TRUE(worker.Start({path, pattern, SearchDirection::Forward, 0, 20}, &openError));
    const SearchFound found = worker.Finish();
    EXPECT_TRUE(found.match.found);
    EXPECT_EQ(found.match.offset, 8);
    EXPECT_EQ(found.text, "ERROR");
    EXPECT_FALSE(worker.Start({path + ".gone", pattern, SearchDirection::Forward, 0, 20}, &openError));
    EXPECT_EQ(openError, ENOENT);
}

}  // namespace
