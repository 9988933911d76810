// The viewer on files larger than the control takes: a window on the file
// that moves with the view, line numbers of the whole file, go-to-line,
// search and selection across the window's moves, and following with the
// control holding only the file's tail. The windows are made small here so
// that a few kilobytes of scrolling reach their edges.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "kv16/screen.h"
#include "viewer_session.h"

namespace {

using namespace viewer_session;

constexpr UINT kCtrlG = 'G';
constexpr uint64_t kWindow = 64 << 10, kTail = 4 << 10;

// A file with runs of lines at far apart offsets and holes between them: the
// holes hold no line feeds, so each is one long line of NUL bytes.
class SparseLog {
public:
    explicit SparseLog(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)) {}
    ~SparseLog() {
        ::fsync(fd_);
        ::close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }
    // Lines "TAG-line NNNNNNN" at `offset`, preceded by a line feed that ends the hole before them.
    void Run(uint64_t offset, const std::string& tag, int count) {
        std::string text = "\n";
        for (int n = 1; n <= count; ++n) {
            char line[48];
            std::snprintf(line, sizeof line, "%s-line %07d\n", tag.c_str(), n);
            text += line;
        }
        Write(offset, text);
    }
    void Write(uint64_t offset, const std::string& text) {
        ASSERT_EQ(::pwrite(fd_, text.data(), text.size(), off_t(offset)), ssize_t(text.size()));
    }

private:
    int fd_;
};

// The `document.NAME = VALUE` line of the transcript, as a number.
uint64_t DocumentFact(const std::string& transcript, const std::string& name) {
    const std::string key = "document." + name + " = ";
    const size_t at = transcript.rfind(key);
    return at == std::string::npos ? UINT64_MAX : std::strtoull(transcript.c_str() + at + key.size(), nullptr, 10);
}

class ViewerLargeFile : public ViewerSession {
protected:
    // Lines 1-3000 "a", 3001 a hole, 3002 "another needle", 3003 the hole to
    // 3 GB, 3004-5003 "b" lines, 5004 a hole of 300 KB, 5005 the needle,
    // 5006 the hole to near 1 TB, 5007-8006 "c".
    static constexpr uint64_t kSize = uint64_t(1) << 40, kB = uint64_t(3) << 30;
    static constexpr int kTotalLines = 8006;

    void SetUp() override {
        ViewerSession::SetUp();
        path_ = WriteFile("sparse.log", "");
        SparseLog log(path_);
        ASSERT_TRUE(log.Ok());
        std::string a;
        for (int n = 1; n <= 3000; ++n) a += "a-line " + std::to_string(1000000 + n) + "\n";
        log.Write(0, a);
        log.Write(kB - (200 << 10), "\nanother needle\n");
        log.Run(kB, "b", 2000);
        log.Write(kB + (300 << 10), "\nthe needle line\n");
        log.Run(kSize - (3000 * 15 + 1), "c", 3000);
    }
    void StartOnTheLog() {
        ViewOptions o;
        o.windowBytes = kWindow;
        o.tailBytes = kTail;
        ASSERT_NO_FATAL_FAILURE(Start(path_, o));
    }
    // The count runs on worker threads: looked at until it is done.
    void WaitForTheCount() {
        while (Status().find("counting") != std::string::npos) Poll();
    }
    void GoToLine(long line) {
        Press(kCtrlG, true);
        Type(std::to_string(line));
        Press(VK_RETURN);
        Pump();
    }
    std::string Exit() {
        program_->Stop();
        return TranscriptText();
    }

    std::string path_;
};

TEST_F(ViewerLargeFile, ATerabyteFileShowsItsFirstLinesAtOnceAndCountsTheRestBehind) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheLog());
    EXPECT_EQ(LinesShown(Status()).first, 1) << Status();
    WaitForTheCount();
    EXPECT_NE(Status().find("of " + std::to_string(kTotalLines) + " "), std::string::npos) << Status();
    EXPECT_NE(Status().find(std::to_string(kSize) + " bytes"), std::string::npos) << Status();
    const std::string lines = Exit();
    EXPECT_EQ(DocumentFact(lines, "TotalLines"), uint64_t(kTotalLines));
    EXPECT_EQ(DocumentFact(lines, "TopLine"), 1u);
    EXPECT_EQ(DocumentFact(lines, "WindowStart"), 0u);
    EXPECT_NE(lines.find("document.Source = \"file\"\n"), std::string::npos);
    EXPECT_NE(lines.find("document.Encoding = \"windows-1252\"\n"), std::string::npos);
}

// Go to a line far into the file: the window moves there and the line is at
// the top, numbered as in the whole file.
TEST_F(ViewerLargeFile, GoToLineMovesTheWindowAndNumbersLinesOfTheWholeFile) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheLog());
    WaitForTheCount();
    const struct {
        long line;
        int32_t controlTop;  // the line's number in the control's window, at most
    } cases[] = {{4000, 4000 - 3002}, {6000, 1000}, {kTotalLines, 3000}, {20, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        GoToLine(c.line);
        EXPECT_EQ(LinesShown(Status()).first, std::min<long>(c.line, kTotalLines - VisibleRowsNow() + 1)) << Status();
        EXPECT_LE(Number("TopLineNumber"), c.controlTop);
    }
    const std::string lines = Exit();
    EXPECT_EQ(DocumentFact(lines, "TopLine"), 20u);
    EXPECT_EQ(DocumentFact(lines, "WindowStart"), 0u);
}

// Following holds only the tail: each append re-reads the tail alone, and
// leaving follow mode brings the whole file back with the view kept.
class ViewerTail : public ViewerSession, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ViewerSession::SetUp();
        if (*GetParam()) setenv("KVFD_WATCH", GetParam(), 1);
    }
    void TearDown() override {
        ViewerSession::TearDown();
        unsetenv("KVFD_WATCH");
    }
};

std::string Numbered(int first, int last) {
    std::string text;
    for (int n = first; n <= last; ++n) text += "log line " + std::to_string(100000 + n) + "\n";
    return text;
}
constexpr int kLineBytes = 16;

TEST_P(ViewerTail, FollowingReadsTheTailAloneAndLeavingShowsTheWholeFile) {
    const bool polling = std::string(GetParam()) == "poll";
    const std::string path = WriteFile("tail.log", Numbered(1, 5000));
    ViewOptions options;
    options.tailBytes = kTail;
    options.follow = true;
    ASSERT_NO_FATAL_FAILURE(Start(path, options));
    const int rows = VisibleRowsNow();
    EXPECT_EQ(LinesShown(Status()).second, 5000) << Status();
    EXPECT_LE(Number("TotalBytes"), int32_t(kTail)) << "the control holds the tail alone";
    {
        std::FILE* out = std::fopen(path.c_str(), "a");
        std::fputs(Numbered(5001, 5010).c_str(), out);
        std::fclose(out);
    }
    AdvanceClock(kWatchFileMs);
    Pump();
    // inotify tells at once; the polling watch on its own timer.
    if (!polling) {
        EXPECT_EQ(LinesShown(Status()).second, 5010) << Status();
    }
    Poll();
    EXPECT_EQ(LinesShown(Status()).second, 5010) << Status();
    EXPECT_LE(Number("TotalBytes"), int32_t(kTail + 10 * kLineBytes));
    EXPECT_NE(Status().find("of 5010 "), std::string::npos) << Status();
    // Up leaves follow mode: the whole file again, one line higher.
    Press(VK_UP);
    Pump();
    EXPECT_EQ(LinesShown(Status()).first, 5010 - rows) << Status();
    EXPECT_NE(Status().find("Follow mode off"), std::string::npos) << Status();
    EXPECT_EQ(Number("TotalBytes"), 5010 * kLineBytes);
    program_->Stop();
    EXPECT_EQ(DocumentFact(TranscriptText(), "WindowStart"), 0u);
    EXPECT_EQ(DocumentFact(TranscriptText(), "TopLine"), uint64_t(5010 - rows));
}

INSTANTIATE_TEST_SUITE_P(Watches, ViewerTail, ::testing::Values("", "poll"),
                         [](const auto& info) { return *info.param ? std::string("Polling") : std::string("Inotify"); });

}  // namespace
