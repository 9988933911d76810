// The viewer on files larger than the control takes: a window on the file
// that moves with the view, line numbers of the whole file, go-to-line,
// search and selection across the window's moves, and following with the
// control holding only the file's tail. The windows are made small here so
// that a few kilobytes of scrolling reach their edges.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>

#include "kv16/screen.h"
#include "search_worker.h"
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
    // False when the file system refused a write (one past its largest file).
    bool Ok() const { return fd_ >= 0 && written_; }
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
        written_ = written_ && ::pwrite(fd_, text.data(), text.size(), off_t(offset)) == ssize_t(text.size());
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) feeds_.insert(offset + at);
    }
    // A line feed every `step` bytes in (from, to), so that a hole there is
    // lines of `step` zeros rather than one line.
    void Feeds(uint64_t from, uint64_t to, uint64_t step) {
        for (uint64_t at = (from / step + 1) * step; at < to; at += step) Write(at, "\n");
    }
    // The line (from 1) that holds `offset`, by the feeds written.
    long LineOf(uint64_t offset) const { return long(std::distance(feeds_.begin(), feeds_.lower_bound(offset))) + 1; }
    long Lines() const { return long(feeds_.size()); }

private:
    int fd_;
    bool written_ = true;
    std::set<uint64_t> feeds_;
};

// The `document.NAME = VALUE` line of the transcript, as a number.
uint64_t DocumentFact(const std::string& transcript, const std::string& name) {
    const std::string key = "document." + name + " = ";
    const size_t at = transcript.rfind(key);
    return at == std::string::npos ? UINT64_MAX : std::strtoull(transcript.c_str() + at + key.size(), nullptr, 10);
}

// A file system that cannot hold a sparse file (or one this large) is
// skipped: the test would fill the disk.
void SkipUnlessSparse(const SparseLog& log, const std::string& path, uint64_t size) {
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    if (!log.Ok() || uint64_t(info.st_size) != size || uint64_t(info.st_blocks) * 512 > size / 16)
        GTEST_SKIP() << "the file system here cannot hold a sparse file of " << size << " bytes";
}

// What the viewers' window tests share: the viewer with small windows, the
// count waited for, go-to-line, the transcript's document lines.
class ViewerLargeFileBase : public ViewerSession {
protected:
    void StartOn(const std::string& path) {
        ViewOptions o;
        o.window.view = kWindow;
        o.window.tail = kTail;
        ASSERT_NO_FATAL_FAILURE(Start(path, o));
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
    // Typed, a line feed as Enter.
    void Keys(const std::string& keys) {
        std::string text;
        for (char c : keys) {
            if (c != '\n') {
                text += c;
                continue;
            }
            Type(text);
            text.clear();
            Press(VK_RETURN);
        }
        Type(text);
        Pump();
    }
    long SelectedLine() {
        const std::vector<long> lines = SelectedLines({Status()});
        return lines.empty() ? 0 : lines.back();
    }
    // The document's line as the transcript would give it now.
    uint64_t DocumentFactNow(const std::string& name) {
        const std::string line = "document." + name + " = ";
        for (const std::string& l : program_->DocumentLines())
            if (l.compare(0, line.size(), line) == 0) return std::strtoull(l.c_str() + line.size(), nullptr, 10);
        return UINT64_MAX;
    }
    // The bytes the control's selection covers, read from the file at the
    // window's offset: what a copy takes.
    std::string SelectedBytes() {
        std::string bytes(size_t(std::max(Number("SelLength"), 0)), '\0');
        const int fd = ::open(path_.c_str(), O_RDONLY);
        const off_t at = off_t(DocumentFactNow("WindowStart") + uint64_t(Number("SelStart")));
        bytes.resize(size_t(std::max<ssize_t>(::pread(fd, bytes.data(), bytes.size(), at), 0)));
        ::close(fd);
        return bytes;
    }

    std::string path_;
};

class ViewerLargeFile : public ViewerLargeFileBase {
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
        std::string a;
        for (int n = 1; n <= 3000; ++n) a += "a-line " + std::to_string(1000000 + n) + "\n";
        log.Write(0, a);
        log.Write(kB - (200 << 10), "\nanother needle\n");
        log.Run(kB, "b", 2000);
        log.Write(kB + (300 << 10), "\nthe needle line\n");
        log.Run(kSize - (3000 * 15 + 1), "c", 3000);
        ASSERT_NO_FATAL_FAILURE(SkipUnlessSparse(log, path_, kSize));
    }
    void StartOnTheLog() { StartOn(path_); }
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

// The bytes this process has read so far (what the read calls returned).
uint64_t BytesReadByThisProcess() {
    std::FILE* io = std::fopen("/proc/self/io", "r");
    if (!io) return 0;
    unsigned long long bytes = 0;
    if (std::fscanf(io, "rchar: %llu", &bytes) != 1) bytes = 0;
    std::fclose(io);
    return bytes;
}

// The viewer's own searches over the terabyte (the worker behind / ? n N
// and F3 on a window) read its lines and step over the lines of NULs through
// its holes, both ways, also from inside one; a text that is nowhere reads
// no hole either.
TEST_F(ViewerLargeFile, SearchesOverTheTerabyteStepOverItsHoles) {
    const int64_t another = int64_t(kB) - (200 << 10) + 9, the = int64_t(kB) + (300 << 10) + 5;
    const int64_t cLines = int64_t(kSize) - (3000 * 15 + 1), end = int64_t(kSize);
    const struct {
        logscan::PatternSpec spec;
        SearchDirection direction;
        int64_t from;
        int64_t found;  // the match's offset; -1: none
    } cases[] = {
        {{"needle", true, false}, SearchDirection::Forward, 0, another},
        {{"needle", true, false}, SearchDirection::Forward, another + 1, the},
        {{"needle", true, false}, SearchDirection::Forward, the + 1, -1},
        {{"c-line 0+1$", false, false}, SearchDirection::Forward, the, cLines + 1},
        {{"NEEDLE", true, true}, SearchDirection::Backward, end, the},
        {{"needle", true, false}, SearchDirection::Backward, the, another},
        {{"a-line 1000001", true, false}, SearchDirection::Backward, end, 0},
        {{"absent", true, false}, SearchDirection::Backward, end, -1},
        // from inside the line of NULs through the hole of near 1 TB: its ends are found from the data
        {{"c-line 0+1$", false, false}, SearchDirection::Forward, end / 2, cLines + 1},
        {{"needle", true, false}, SearchDirection::Backward, end / 2, the},
    };
    const uint64_t readBefore = BytesReadByThisProcess();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec.text + (c.direction == SearchDirection::Forward ? " forward from " : " back from ") +
                     std::to_string(c.from));
        logscan::CompileError error;
        SearchWorker worker;
        int openError = 0;
        ASSERT_TRUE(worker.Start({path_, logscan::Pattern::Compile(c.spec, error), c.direction, c.from, end}, &openError));
        worker.WaitUntilDone();
        const SearchFound found = worker.Finish();
        EXPECT_EQ(found.match.readError, 0);
        EXPECT_EQ(found.match.found ? found.match.offset : -1, c.found);
    }
    if (readBefore > 0) {  // where the kernel counts a process's reads
        EXPECT_LT(BytesReadByThisProcess() - readBefore, uint64_t(256) << 20) << "no hole was read";
    }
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
    options.window.tail = kTail;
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

// The tail keeps its start while appends grow it up to its size, so that
// the control's lines keep their numbers from one reload to the next; past
// that it starts again on a line start in the last half. Every appended line
// is shown at the end all along.
TEST_P(ViewerTail, TheTailKeepsItsStartWhileItGrowsAndMovesOnPastItsSize) {
    const std::string path = WriteFile("anchored.log", Numbered(1, 5000));
    ViewOptions options;
    options.window.tail = kTail;
    options.follow = true;
    ASSERT_NO_FATAL_FAILURE(Start(path, options));
    const auto windowStart = [this]() -> uint64_t {
        for (const std::string& l : program_->DocumentLines())
            if (l.rfind("document.WindowStart = ", 0) == 0) return std::stoull(l.substr(23));
        return UINT64_MAX;
    };
    const int rows = VisibleRowsNow();
    uint64_t start = windowStart(), size = 5000 * kLineBytes;
    ASSERT_GT(start, 0u);
    EXPECT_GE(start, size - kTail / 2);
    EXPECT_EQ(size - start, uint64_t(Number("TotalBytes")));
    bool movedOn = false;
    for (int last = 5000; last < 5000 + 2 * int(kTail / kLineBytes); last += 10) {
        {
            std::FILE* out = std::fopen(path.c_str(), "a");
            std::fputs(Numbered(last + 1, last + 10).c_str(), out);
            std::fclose(out);
        }
        size += 10 * kLineBytes;
        Poll();
        ASSERT_EQ(LinesShown(Status()), std::make_pair(long(last + 10 - rows + 1), long(last + 10))) << Status();
        const uint64_t now = windowStart();
        if (size - start <= kTail) {
            EXPECT_EQ(now, start) << "at " << size << " bytes";
        } else {
            EXPECT_GE(now, size - kTail / 2) << "at " << size << " bytes";
            EXPECT_EQ(now % kLineBytes, 0u) << "a line start";
            start = now;
            movedOn = true;
        }
        EXPECT_EQ(size - now, uint64_t(Number("TotalBytes"))) << "the control holds the tail to the end";
    }
    EXPECT_TRUE(movedOn);
    EXPECT_NE(Status().find("| Following"), std::string::npos) << Status();
}

// With the tail's sizes as shipped, the tail holds a few screens of its
// lines, however long they are (up to where the longest tail is too short):
// the last page is whole all along, across the tail's moves, and the
// control never holds more than that longest tail.
class ViewerTailOfLines : public ViewerSession, public ::testing::WithParamInterface<size_t> {};

TEST_P(ViewerTailOfLines, ShowsAWholeLastPageAllAlong) {
    const size_t length = GetParam();
    const auto lines = [length](int first, int count) {
        std::string text;
        for (int n = first; n < first + count; ++n) {
            std::string line = "log line " + std::to_string(100000 + n) + " ";
            line.resize(length - 1, 'x');
            text += line + "\n";
        }
        return text;
    };
    const uint64_t longestTail = WindowSizes{}.tail;
    const int batch = int(longestTail / length / 6) + 1;  // many a batch to a move of the tail
    const std::string path = WriteFile("lines.log", lines(1, 3000));
    ViewOptions options;
    options.follow = true;
    ASSERT_NO_FATAL_FAILURE(Start(path, options));
    const int rows = VisibleRowsNow();
    ASSERT_GT(rows, 1);
    for (int last = 3000; last < 3000 + 30 * batch; last += batch) {
        {
            std::FILE* out = std::fopen(path.c_str(), "a");
            std::fputs(lines(last + 1, batch).c_str(), out);
            std::fclose(out);
        }
        Poll();
        ASSERT_EQ(LinesShown(Status()), std::make_pair(long(last + batch - rows + 1), long(last + batch))) << Status();
        EXPECT_GE(Number("TotalLines"), rows) << "at line " << last + batch;
        EXPECT_LE(uint64_t(Number("TotalBytes")), longestTail + uint64_t(batch) * length);
    }
}

INSTANTIATE_TEST_SUITE_P(LineLengths, ViewerTailOfLines, ::testing::Values(16, 120, 500, 1000));

// Searches on a file just past 2 GiB whose needles lie past the first
// window: the pattern search both ways, n, and F3 with the Find dialog's
// text move the window to the hit; a text that is not there says so, the
// view left where it was. 3000 "a" lines, holes cut into lines of 1 MB to
// 2 GiB + 8 MB, "first needle", a hole of 300 KB, "second needle", holes to
// 3000 "c" lines at the end. (The searches step over the holes; the
// overview's scan of a pattern reads them: 2 GB of zeros.)
class ViewerSearchAcrossWindows : public ViewerLargeFileBase {
protected:
    static constexpr uint64_t kSize = (uint64_t(2) << 30) + (uint64_t(64) << 20);
    static constexpr uint64_t kFar = (uint64_t(2) << 30) + (uint64_t(8) << 20), kStep = uint64_t(1) << 20;

    void SetUp() override {
        ViewerSession::SetUp();
        path_ = WriteFile("needles.log", "");
        SparseLog log(path_);
        std::string a;
        for (int n = 1; n <= 3000; ++n) a += "a-line " + std::to_string(1000000 + n) + "\n";
        log.Write(0, a);
        log.Feeds(a.size(), kFar, kStep);
        log.Write(kFar, "\nfirst needle\n");
        const uint64_t second = kFar + (300 << 10), cLines = kSize - (3000 * 15 + 1);
        log.Write(second, "\nsecond needle\n");
        log.Feeds(second + 16, cLines, kStep);
        log.Run(cLines, "c", 3000);
        first_ = log.LineOf(kFar + 1);
        second_ = log.LineOf(second + 1);
        total_ = log.Lines();
        ASSERT_NO_FATAL_FAILURE(SkipUnlessSparse(log, path_, kSize));
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(StartOn(path_));
        WaitForTheCount();
    }

    long first_ = 0, second_ = 0, total_ = 0;  // the needles' lines, the lines
};

TEST_F(ViewerSearchAcrossWindows, PatternSearchesBothWaysMoveTheWindowToTheirHits) {
    const struct Step {
        const char* keys;  // typed; "G" first goes to the end
        long selected;     // the line selected after it; 0: not found, the view as it was
    } forward[] = {{"/needle\n", first_}, {"n", second_}, {"n", 0}},
      backward[] = {{"G?needle\n", second_}, {"n", first_}, {"n", 0}, {"N", second_}};
    for (const auto& steps : {std::vector<Step>(std::begin(forward), std::end(forward)),
                              std::vector<Step>(std::begin(backward), std::end(backward))}) {
        long before = 0;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.keys);
            const long topBefore = LinesShown(Status()).first;
            Keys(step.keys);
            if (step.selected == 0) {
                EXPECT_NE(Status().find("\"needle\" not found"), std::string::npos) << Status();
                EXPECT_EQ(LinesShown(Status()).first, topBefore) << "the view stays";
                EXPECT_EQ(SelectedLine(), before) << Status();
                continue;
            }
            EXPECT_EQ(SelectedLine(), step.selected) << Status();
            EXPECT_LE(LinesShown(Status()).first, step.selected) << Status();
            EXPECT_GE(LinesShown(Status()).second, step.selected) << Status();
            EXPECT_GT(DocumentFactNow("WindowStart"), uint64_t(1) << 31) << "the window moved past 2 GiB";
            EXPECT_EQ(Number("SelLength"), 6) << "the hit is selected";
            before = step.selected;
        }
        GoToLine(1);
    }
}

TEST_F(ViewerSearchAcrossWindows, ATextThatIsNowhereIsNotFoundEitherWay) {
    for (const char* keys : {"/absent\n", "G?absent\n"}) {
        SCOPED_TRACE(keys);
        Keys(keys);
        EXPECT_NE(Status().find("\"absent\" not found"), std::string::npos) << Status();
        EXPECT_EQ(Number("SelLength"), 0);
    }
    EXPECT_EQ(LinesShown(Status()).second, total_) << "G's last page stays";
}

// F3 goes on with the Find dialog's text from where the dialog's own Find
// Next (which has already gone past the window) stopped; the selection is
// the hit's bytes of the file, what a copy takes.
TEST_F(ViewerSearchAcrossWindows, F3FindsTheDialogsTextPastTheWindow) {
    Press('F', true);
    FindInTheDialog("needle");
    Pump();
    EXPECT_EQ(SelectedLine(), first_) << Status();
    Press(VK_F3);
    Pump();
    EXPECT_EQ(SelectedLine(), second_) << Status();
    EXPECT_EQ(SelectedBytes(), "needle");
    Press(VK_F3);
    Pump();
    EXPECT_NE(Status().find("\"needle\" not found"), std::string::npos) << Status();
    EXPECT_EQ(SelectedLine(), second_) << "the last hit stays selected";
    EXPECT_EQ(SelectedBytes(), "needle");
}

// The dialog's Find Next, which runs the control's search over the window
// it holds, goes on over the rest of the file and moves the window to the
// hit; a second press before the answer goes on from that hit. Each step
// starts where the last one left the view and the selection; a miss is
// the control's (the selection ends) with the window left where it was.
TEST_F(ViewerSearchAcrossWindows, TheDialogsFindNextFindsPastTheWindow) {
    const struct Step {
        const char* text;  // typed in the dialog
        int presses;       // of Find Next, then the dialog is closed
        long selected;     // the line selected after them; 0: not found, the view as it was
    } steps[] = {
        {"absent", 1, 0},        // nowhere in the file
        {"NEEDLE", 2, second_},  // any case (Match case is clear): the first, then the second
        {"needle", 1, 0},        // nothing after the second: no wrap to the start
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        const long topBefore = LinesShown(Status()).first;
        const uint64_t windowBefore = DocumentFactNow("WindowStart");
        Press('F', true);
        Type(step.text);
        for (int press = 0; press < step.presses; ++press) Press(VK_RETURN);
        Press(VK_ESCAPE);
        Pump();
        if (step.selected == 0) {
            const std::string notFound = std::string("\"").append(step.text).append("\" not found");
            EXPECT_NE(Status().find(notFound), std::string::npos) << Status();
            EXPECT_EQ(LinesShown(Status()).first, topBefore) << "the view stays";
            EXPECT_EQ(DocumentFactNow("WindowStart"), windowBefore) << "the window stays";
            EXPECT_EQ(Number("SelLength"), 0) << "the control's miss ends the selection, as on a file it holds whole";
            continue;
        }
        EXPECT_EQ(SelectedLine(), step.selected) << Status();
        EXPECT_LE(LinesShown(Status()).first, step.selected) << Status();
        EXPECT_GE(LinesShown(Status()).second, step.selected) << Status();
        EXPECT_GT(DocumentFactNow("WindowStart"), uint64_t(1) << 31) << "the window moved past 2 GiB";
        EXPECT_EQ(SelectedBytes(), "needle");
    }
}

// The user waits in the open dialog: each answer moves the window and
// selects the hit there, and the next press goes on from it.
TEST_F(ViewerSearchAcrossWindows, TheDialogsAnswerComesWhileItIsOpen) {
    Press('F', true);
    Type("needle");
    std::vector<long> looked;
    for (const long expected : {first_, second_}) {
        Press(VK_RETURN);
        AnswerArrives();
        Look([&looked, expected, this] {
            looked.push_back(expected);
            EXPECT_NE(FindDialogWindow(), 0) << "the dialog is still open";
            EXPECT_EQ(SelectedLine(), expected) << Status();
            EXPECT_EQ(SelectedBytes(), "needle");
            EXPECT_GT(DocumentFactNow("WindowStart"), uint64_t(1) << 31) << "the window moved past 2 GiB";
        });
    }
    Press(VK_ESCAPE);
    Pump();
    EXPECT_EQ(looked, (std::vector<long>{first_, second_})) << "each answer was looked at in the dialog";
    EXPECT_EQ(FindDialogWindow(), 0);
    EXPECT_FALSE(dialogLeftOpen_) << "Escape closed it";
    EXPECT_EQ(SelectedLine(), second_) << Status();
}

// A pipe's spool is shown through the window too once it passes what the
// control is given whole (made small here, as the window): while the pipe is
// open the control holds its tail, and once it closes a window that moves
// with go-to-line and a search, numbered as the whole spool.
class ViewerWindowedSpool : public ViewerLargeFileBase {};

TEST_F(ViewerWindowedSpool, APipesSpoolPastWhatTheControlTakesIsShownThroughTheWindow) {
    constexpr int kPipeLines = 60000;
    constexpr uint64_t kPipeLineBytes = 18;
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ViewOptions o;
    o.window = {kWindow, kTail, uint64_t(256) << 10};
    ASSERT_NO_FATAL_FAILURE(Start("/proc/self/fd/" + std::to_string(ends[0]), o));
    ::close(ends[0]);
    std::string text;
    for (int n = 1; n <= kPipeLines; ++n) {
        char line[32];
        std::snprintf(line, sizeof line, "pipe line %07d\n", n);
        text += line;
    }
    ASSERT_EQ(text.size(), kPipeLines * kPipeLineBytes);
    // The spooler drains the pipe meanwhile.
    ASSERT_EQ(::write(ends[1], text.data(), text.size()), ssize_t(text.size()));
    program_->Source().WaitForBytes(text.size());
    Poll();
    EXPECT_EQ(LinesShown(Status()).second, kPipeLines) << Status();
    EXPECT_LE(Number("TotalBytes"), int32_t(kTail)) << "following: the tail alone";
    ::close(ends[1]);
    program_->Source().WaitForEnd();
    Poll();
    EXPECT_NE(Status().find("the pipe has closed"), std::string::npos) << Status();
    EXPECT_EQ(LinesShown(Status()).second, kPipeLines) << Status();
    EXPECT_LE(Number("TotalBytes"), int32_t(kWindow)) << "a window, not the whole spool";
    EXPECT_GT(DocumentFactNow("WindowStart"), 0u);
    GoToLine(1);
    EXPECT_EQ(LinesShown(Status()).first, 1) << Status();
    EXPECT_EQ(DocumentFactNow("WindowStart"), 0u);
    Type("/");
    Type("line 0059000");
    Press(VK_RETURN);
    Pump();
    EXPECT_NE(Status().find("Selection: line 59000, 12 bytes"), std::string::npos) << Status();
    EXPECT_GT(DocumentFactNow("WindowStart"), uint64_t(kWindow));
    EXPECT_EQ(DocumentFactNow("TotalLines"), uint64_t(kPipeLines));
    Type("#");
    Pump();
    EXPECT_EQ(program_->Margin().FirstNumber(), LinesShown(Status()).first) << "the margin numbers the whole spool";
    // Every row in view holds the pattern: all but the selected hit are
    // highlighted, their bytes read at the window's offset.
    Type("/");
    Type("pipe");
    Press(VK_RETURN);
    Pump();
    EXPECT_NE(Status().find("Selection: line 59001, 4 bytes"), std::string::npos) << Status();
    EXPECT_GE(program_->MainHighlighter()->Boxes().size(), size_t(VisibleRowsNow() - 1));
    const std::string lines = Exit();
    EXPECT_NE(lines.find("document.Source = \"pipe\""), std::string::npos);
}

// A selection made in one window stays on its bytes when the view's moves
// take the window on, as long as the new window holds it.
TEST_F(ViewerWindowedSpool, ASelectionStaysOnItsBytesWhenTheWindowMoves) {
    std::string text;
    for (int n = 1; n <= 60000; ++n) {
        char line[32];
        std::snprintf(line, sizeof line, "file line %07d\n", n);
        text += line;
    }
    path_ = WriteFile("moves.log", text);
    ViewOptions o;
    o.window = {kWindow, kTail, uint64_t(256) << 10};
    ASSERT_NO_FATAL_FAILURE(Start(path_, o));
    ASSERT_EQ(DocumentFactNow("WindowStart"), 0u);
    Type("/");
    Type("line 0003000");
    Press(VK_RETURN);
    Pump();
    ASSERT_NE(Status().find("Selection: line 3000, 12 bytes"), std::string::npos) << Status();
    ASSERT_EQ(DocumentFactNow("WindowStart"), 0u) << "the hit lies in the first window";
    // Pages down until the view nears the window's end and the window moves on.
    for (int page = 0; page < 40 && DocumentFactNow("WindowStart") == 0; ++page) {
        Press(VK_NEXT);
        Pump();
    }
    ASSERT_GT(DocumentFactNow("WindowStart"), 0u) << Status();
    EXPECT_NE(Status().find("Selection: line 3000, 12 bytes"), std::string::npos) << Status();
    EXPECT_EQ(SelectedBytes(), "line 0003000") << "what a copy takes";
}

INSTANTIATE_TEST_SUITE_P(Watches, ViewerTail, ::testing::Values("", "poll"),
                         [](const auto& info) { return *info.param ? std::string("Polling") : std::string("Inotify"); });

}  // namespace
