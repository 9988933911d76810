// The real viewer under Xvfb, for what only a real display shows: SDL's
// input turned into the platform's, the window and its title, the desktop
// clipboard, pictures of the screen, and a few paths end to end (the
// program's logic is tested in-process in viewer_program_test.cpp). After
// each step of input the test presses the sync key and waits for the
// viewer's "idle N", so nothing waits a fixed time. And the viewer's PNG
// when there is no display at all.
#include <gtest/gtest.h>
#include <png.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "child_process.h"
#include "x_window_pixels.h"
#include "kv16/user.h"
#include "kvhost/host.h"

namespace {

using namespace std::chrono_literals;

const std::string kKvfd = std::string(KVFD_BIN_DIR) + "/kvfd";
constexpr int kLines = 500, kNeedleLine = 321;
constexpr int kWidth = 640, kHeight = 400;

std::string LineText(int n, bool needle) {
    char line[64];
    std::snprintf(line, sizeof line, "line %03d %s text\n", n, needle ? "holds the needle" : "is plain filler ");
    return line;
}
std::string LineText(int n) { return LineText(n, n == kNeedleLine); }
const int kLineBytes = int(LineText(1).size());

std::filesystem::path WriteLines(const std::filesystem::path& folder, const std::set<int>& needles = {kNeedleLine}) {
    const std::filesystem::path file = folder / "viewer.txt";
    std::ofstream out(file, std::ios::binary);
    for (int n = 1; n <= kLines; ++n) out << LineText(n, needles.count(n) != 0);
    return file;
}

// The status bar's texts in the order the viewer showed them.
std::vector<std::string> StatusTexts(const std::string& transcript) {
    std::vector<std::string> texts;
    std::istringstream in(transcript);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 10, "status = \"") != 0 || line.size() < 11) continue;
        std::string text;  // the quoting undone for the two characters a status holds
        for (size_t i = 10; i + 1 < line.size(); ++i) text += line[i] == '\\' ? line[++i] : line[i];
        texts.push_back(text);
    }
    return texts;
}

// The index of the first text from `from` on that holds `part`; texts.size() when none does.
size_t NextWith(const std::vector<std::string>& texts, size_t from, const std::string& part) {
    while (from < texts.size() && texts[from].find(part) == std::string::npos) ++from;
    return from;
}

// "Lines FIRST-LAST of ...": the lines in view; {0, 0} for another text.
std::pair<long, long> LinesShown(const std::string& status) {
    long first = 0, last = 0;
    if (std::sscanf(status.c_str(), "Lines %ld-%ld", &first, &last) != 2) return {0, 0};
    return {first, last};
}

// "NAME = VALUE" lines of a transcript, the last of each name.
std::map<std::string, long> FinalValues(const std::string& transcript) {
    std::map<std::string, long> values;
    std::istringstream in(transcript);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find(" = ");
        if (eq != std::string::npos && line.compare(0, 6, "event ") != 0)
            values[line.substr(0, eq)] = std::strtol(line.c_str() + eq + 3, nullptr, 10);
    }
    return values;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgba;  // 0xAABBGGRR in memory order R, G, B, A
    COLORREF At(int x, int y) const { return rgba[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF; }
};

bool ReadPng(const std::string& path, Picture* picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    picture->width = int(image.width);
    picture->height = int(image.height);
    picture->rgba.resize(size_t(image.width) * image.height);
    return png_image_finish_read(&image, nullptr, picture->rgba.data(), 0, nullptr) != 0;
}

class ViewerUnderXvfb : public testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("Xvfb") || !OnPath("xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is missing (Debian packages xvfb and xdotool; scripts/bootstrap.sh "
                            "installs them)";
        folder_ = FreshFolder("viewer");
        ASSERT_TRUE(StartServer()) << "no X server could be started";
    }

    // Parallel runs race for display numbers: a server that cannot take one
    // exits. Lock files of servers that died without cleaning up are stale
    // (the server takes such a number over), so only a lock holding a live
    // process rules a number out, and the server is ours once the lock holds
    // its own pid.
    static pid_t LockOwner(const std::string& lock) {
        std::ifstream in(lock);
        long pid = 0;
        return (in >> pid) ? pid_t(pid) : 0;
    }
    static bool Alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

    bool StartServer() {
        for (int attempt = 0; attempt < 40; ++attempt) {
            const int number = 100 + (getpid() + attempt * 7) % 400;
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            if (Alive(LockOwner(lock))) continue;
            server_ = std::make_unique<Background>(std::vector<std::string>{
                "Xvfb", ":" + std::to_string(number), "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
            for (int wait = 0; wait < 100; ++wait) {
                int status;
                if (server_->Wait(50ms, &status)) break;  // it gave up on this number
                if (LockOwner(lock) == server_->Pid() && std::filesystem::exists(socket)) {
                    display_ = ":" + std::to_string(number);
                    return true;
                }
            }
            server_.reset();
        }
        return false;
    }

    std::unique_ptr<Background> StartViewer(const std::vector<std::string>& args) {
        syncs_ = 0;
        // Crisp glyphs in the light scheme: the pictures the cases compare.
        std::vector<std::string> argv = {kKvfd, "view", "--crisp", "--theme", "light"};
        argv.insert(argv.end(), args.begin(), args.end());
        // The desktop layer's X libraries are unloaded before the leak check,
        // which then cannot name or suppress what they keep; the viewer's
        // own code is the control's and the host's, checked in every other test.
        return std::make_unique<Background>(argv,
                                            std::vector<std::string>{"DISPLAY=" + display_, "WAYLAND_DISPLAY=",
                                                                     "ASAN_OPTIONS=detect_leaks=0"},
                                            (folder_ / "viewer.log").string());
    }

    CommandResult X(const std::string& xdotoolArgs) {
        return RunCommand("env DISPLAY=" + display_ + " xdotool " + xdotoolArgs + " 2>&1", 20);
    }

    // The viewer's window id, once it is mapped.
    std::string WindowOf(const std::string& title) {
        const CommandResult r = X("search --sync --onlyvisible --name " + ShellQuote(title));
        return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : std::string();
    }

    std::string Log() { return ReadFile(folder_ / "viewer.log"); }
    std::string TranscriptPath() const { return (folder_ / "transcript.txt").string(); }

    // One step of xdotool input, then the sync key; returns once the viewer
    // has handled all of it and shown the screen ("idle N" in its transcript).
    void Step(const std::string& xdotoolArgs) {
        const CommandResult r = X(xdotoolArgs);
        ASSERT_EQ(r.status, 0) << xdotoolArgs << ": " << r.out;
        ASSERT_EQ(X("key Pause").status, 0);
        const std::string caughtUp = "idle " + std::to_string(++syncs_) + "\n";
        for (auto waited = 0ms; ReadFile(TranscriptPath()).find(caughtUp) == std::string::npos; waited += 5ms) {
            ASSERT_LT(waited, 30s) << "the viewer did not catch up with: " << xdotoolArgs << "\n" << Log();
            std::this_thread::sleep_for(5ms);
        }
    }
    void Steps(const std::vector<std::string>& steps) {
        for (const std::string& step : steps) ASSERT_NO_FATAL_FAILURE(Step(step));
    }

    // The viewer on `file` with a transcript, its window found by the title
    // and given the keyboard, the pointer over the text.
    struct Session {
        std::unique_ptr<Background> viewer;
        std::string window, transcript;
    };
    void Launch(const std::filesystem::path& file, std::vector<std::string> args, Session* s) {
        s->transcript = TranscriptPath();
        args.insert(args.begin(), {file.string(), "--transcript", s->transcript});
        s->viewer = StartViewer(args);
        s->window = WindowOf("kvfd - " + file.filename().string());
        ASSERT_FALSE(s->window.empty()) << Log();
        ASSERT_NO_FATAL_FAILURE(Step("windowfocus --sync " + s->window + " mousemove --window " + s->window + " 320 200"));
    }
    const std::vector<std::string> kFullSize = {"--size", std::to_string(kWidth) + "x" + std::to_string(kHeight)};
    // The last key, q, quits the viewer (Escape only closes what is open).
    void Quit(Background& viewer) {
        ASSERT_EQ(X("key q").status, 0);
        ASSERT_NO_FATAL_FAILURE(ExpectQuit(viewer));
    }
    // The viewer ends by itself (q was its last key) and exits 0.
    void ExpectQuit(Background& viewer) {
        int status = -1;
        ASSERT_TRUE(viewer.Wait(15s, &status)) << "the viewer did not quit on q\n" << Log();
        EXPECT_EQ(status, 0) << Log();
    }

    std::filesystem::path folder_;
    std::string display_;
    std::unique_ptr<Background> server_;
    unsigned syncs_ = 0;  // sync keys pressed for the running viewer
};

TEST_F(ViewerUnderXvfb, KeysFindDialogAndDragReachTheControl) {
    const std::filesystem::path file = WriteLines(folder_);
    const std::string transcript = (folder_ / "transcript.txt").string();
    const std::string snapshot = (folder_ / "snapshot.png").string();
    auto viewer = StartViewer({file.string(), "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
                               "--transcript", transcript, "--snapshot", snapshot});
    const std::string window = WindowOf("kvfd - viewer.txt");
    ASSERT_FALSE(window.empty()) << Log();

    const std::string w = " --window " + window + " ";
    const int dragTop = 120, dragBottom = 180;
    // `type` takes every word after it as text, so it goes alone.
    ASSERT_NO_FATAL_FAILURE(Steps({"windowfocus --sync " + window + " mousemove" + w + "320 200", "key Down",
                                   "key Next", "key ctrl+f", "type needle", "key Return", "key Escape",
                                   "mousemove" + w + "100 " + std::to_string(dragTop), "mousedown 1",
                                   "mousemove" + w + "100 150", "mousemove" + w + "100 " + std::to_string(dragBottom),
                                   "mouseup 1"}));
    ASSERT_NO_FATAL_FAILURE(Quit(*viewer));

    const std::string lines = ReadFile(transcript);
    SCOPED_TRACE(lines);
    // Down and Page Down scrolled before the search did.
    const size_t search = lines.find("event SearchRequest");
    ASSERT_NE(search, std::string::npos);
    EXPECT_NE(lines.rfind("event TopIndexChange", search), std::string::npos);
    EXPECT_NE(lines.find("event SearchComplete", search), std::string::npos);

    std::map<std::string, long> v = FinalValues(lines);
    ASSERT_EQ(v.count("TopLineNumber") + v.count("SelStart") + v.count("SelLength") + v.count("LineNumber"), 4u);
    // The hit is shown about in the middle of the view.
    const long top = v["TopLineNumber"];
    EXPECT_GE(top, kNeedleLine - 40);
    EXPECT_LT(top, kNeedleLine);
    // The drag selected whole lines from the pressed row down, inside the view.
    EXPECT_EQ(v["SelStart"] % kLineBytes, 0);
    EXPECT_EQ(v["SelLength"] % kLineBytes, 0);
    EXPECT_GE(v["SelLength"] / kLineBytes, 2);
    const long first = v["SelStart"] / kLineBytes + 1;
    EXPECT_GE(first, top);
    EXPECT_LT(first, top + 30);
    EXPECT_EQ(v["LineNumber"], first);

    Picture picture;
    ASSERT_TRUE(ReadPng(snapshot, &picture)) << Log();
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    // Selected rows are the rows of the text area that are mostly not the
    // background: text alone covers far less of a row.
    const COLORREF background = picture.At(kWidth - 60, 60);  // right of every line's text
    int selectedRows = 0, highest = kHeight, lowest = 0;
    for (int y = 30; y < kHeight - 60; ++y) {  // above the scroll bar and the status bar
        int covered = 0;
        for (int x = 10; x < 240; ++x) covered += picture.At(x, y) != background;
        if (covered * 10 < 230 * 6) continue;
        ++selectedRows;
        highest = std::min(highest, y);
        lowest = std::max(lowest, y);
    }
    EXPECT_GE(selectedRows, 20);
    // One block; a row through the selected text's strokes may fall short.
    EXPECT_GE(selectedRows * 10, (lowest - highest + 1) * 9) << highest << ".." << lowest;
    EXPECT_GE(highest, dragTop - 25);
    EXPECT_LE(lowest, dragBottom + 25);
    // The status bar along the bottom is button face.
    EXPECT_EQ(picture.At(kWidth - 5, kHeight - 3), GetSysColor(COLOR_BTNFACE));
}

// The program's own shortcuts, the wheel, the desktop clipboard and resizing.
TEST_F(ViewerUnderXvfb, ShortcutsWheelCopyAndResize) {
    const std::filesystem::path file = WriteLines(folder_);
    const std::string transcript = (folder_ / "transcript.txt").string();
    const std::string snapshot = (folder_ / "snapshot.png").string();
    auto viewer = StartViewer({file.string(), "--size", "600x360", "--transcript", transcript, "--snapshot", snapshot});
    const std::string window = WindowOf("kvfd - viewer.txt");
    ASSERT_FALSE(window.empty()) << Log();
    const std::string w = " --window " + window + " ";
    ASSERT_NO_FATAL_FAILURE(Steps({"windowsize --sync " + window + " " + std::to_string(kWidth) + " " +
                                       std::to_string(kHeight),
                                   "windowfocus --sync " + window + " mousemove" + w + "300 200", "key ctrl+g",
                                   "type 250", "key Return", "click 5", "mousemove" + w + "100 100", "mousedown 1",
                                   "mousemove" + w + "100 140", "mouseup 1", "key ctrl+c"}));
    ASSERT_NO_FATAL_FAILURE(Quit(*viewer));

    const std::string lines = ReadFile(transcript);
    SCOPED_TRACE(lines);
    std::map<std::string, long> v = FinalValues(lines);
    EXPECT_EQ(v["TopLineNumber"], 250 + 3);  // Ctrl+G 250, then one wheel click of three lines
    // Ctrl+C copied the dragged lines, and the copy reached the transcript.
    ASSERT_GT(v["SelLength"], 0);
    std::string copied;
    for (long n = v["SelStart"] / kLineBytes + 1; long(copied.size()) < v["SelLength"]; ++n) copied += LineText(int(n));
    EXPECT_NE(lines.find("clipboard = " + kvhost::QuoteText(copied) + "\n"), std::string::npos);

    Picture picture;
    ASSERT_TRUE(ReadPng(snapshot, &picture));
    EXPECT_EQ(picture.width, kWidth);
    EXPECT_EQ(picture.height, kHeight);
    // The status bar moved to the new bottom edge.
    EXPECT_EQ(picture.At(kWidth - 5, kHeight - 3), GetSysColor(COLOR_BTNFACE));
}

// A file that cannot be shown: the reason in full (the status bar takes
// more rows rather than cutting it off) and a window title that names no
// file; Ctrl+O then opens another one. (Other reasons: in-process.)
// A FIFO whose writer never writes: the window takes input while the viewer
// waits on it, and SIGTERM ends the viewer cleanly, its transcript written.
TEST_F(ViewerUnderXvfb, AFifoWithAnIdleWriterStaysResponsiveAndSigtermEndsIt) {
    const std::filesystem::path fifo = folder_ / "idle.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Read and write: a writer that never writes, opened without waiting for a reader.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    Session s;
    ASSERT_NO_FATAL_FAILURE(Launch(fifo, {}, &s));
    ASSERT_NO_FATAL_FAILURE(Step("key Down"));
    ASSERT_EQ(::kill(s.viewer->Pid(), SIGTERM), 0);
    int status = -1;
    ASSERT_TRUE(s.viewer->Wait(15s, &status)) << "SIGTERM did not end the viewer\n" << Log();
    EXPECT_EQ(status, 0) << Log();
    EXPECT_NE(ReadFile(s.transcript).find("document.Source = \"pipe\""), std::string::npos) << ReadFile(s.transcript);
    ::close(writer);
}

// Xlib ends the process with exit() when the display goes; the windows are
// destroyed from the host's exit handler then, and that must not crash.
TEST_F(ViewerUnderXvfb, TheDisplayGoingAwayEndsTheViewerWithoutACrash) {
    const std::filesystem::path file = WriteLines(folder_);
    Session s;
    ASSERT_NO_FATAL_FAILURE(Launch(file, {}, &s));
    ASSERT_NO_FATAL_FAILURE(Step("key slash l i n e Return"));
    server_.reset();
    int status = -1;
    ASSERT_TRUE(s.viewer->Wait(15s, &status)) << "the viewer did not end when the display went\n" << Log();
    EXPECT_EQ(status, 1) << "an exit status, not a signal (-1)\n" << Log();
    // A release build may not notice the windows' maps freed twice; the sanitizer build does.
    for (const char* fault : {"double free", "AddressSanitizer"}) EXPECT_EQ(Log().find(fault), std::string::npos) << Log();
}

TEST_F(ViewerUnderXvfb, RefusedFilesAreReportedWholeAndTheTitleSaysNoFile) {
    struct Case {
        std::string name, reason;
        long long size;  // -1: the file does not exist
    } cases[] = {
        {"absent.txt", "no such file", -1},
    };
    const std::filesystem::path good = WriteLines(folder_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = folder_ / c.name;
        if (c.size >= 0) {
            std::ofstream(file).close();
            std::filesystem::resize_file(file, std::uintmax_t(c.size));
        }
        const std::string transcript = (folder_ / "transcript.txt").string();
        const std::string snapshot = (folder_ / "snapshot.png").string();
        auto viewer = StartViewer({file.string(), "--size", "320x200", "--transcript", transcript, "--snapshot", snapshot});
        const std::string window = WindowOf("kvfd - no file");
        ASSERT_FALSE(window.empty()) << Log();
        // The viewer goes on after the failed open: it catches up with each step.
        ASSERT_NO_FATAL_FAILURE(Steps({"windowfocus --sync " + window + " mousemove --window " + window + " 100 100",
                                       "key F12", "key ctrl+o", "type " + ShellQuote(good.string()), "key Return"}));
        EXPECT_EQ(WindowOf("kvfd - viewer.txt"), window);
        ASSERT_NO_FATAL_FAILURE(Quit(*viewer));
        const std::string lines = ReadFile(transcript);
        SCOPED_TRACE(lines);
        EXPECT_NE(Log().find("cannot open"), std::string::npos) << Log();
        const std::vector<std::string> texts = StatusTexts(lines);
        const size_t refused = NextWith(texts, 0, "cannot open '" + file.string() + "': " + c.reason);
        EXPECT_LT(refused, texts.size());
        EXPECT_LT(NextWith(texts, refused, "Lines 1-"), texts.size()) << "Ctrl+O opened the other file";
        if (c.size >= 0) std::filesystem::remove(file);

        // The message is far wider than 320 pixels: the bar grew to rows of it.
        Picture picture;
        ASSERT_TRUE(ReadPng((folder_ / "snapshot-1.png").string(), &picture)) << Log();
        int barTop = picture.height - 1;
        while (barTop > 0 && picture.At(1, barTop) != GetSysColor(COLOR_BTNSHADOW)) --barTop;
        EXPECT_GT(picture.height - barTop, 40) << "status bar " << picture.height - barTop << " pixels high";
    }
}

// A drag held a few pixels below the control scrolls a few lines, not the
// whole file: the viewer paces the control's auto-scroll, also while the
// Find dialog's loop runs (Escape then closes the dialog, then quits).
TEST_F(ViewerUnderXvfb, DragJustBelowTheEdgeScrollsAFewLines) {
    Session run;
    std::vector<std::string> args = kFullSize;
    args.insert(args.end(), {"--snapshot", (folder_ / "shot.png").string()});
    ASSERT_NO_FATAL_FAILURE(Launch(WriteLines(folder_), args, &run));
    const std::string w = " --window " + run.window + " ";
    ASSERT_NO_FATAL_FAILURE(Steps({"key F12", "key ctrl+f"}));
    // The control ends where the status bar's shadow line is; its client area
    // ends a horizontal scroll bar above that.
    Picture before;
    ASSERT_TRUE(ReadPng((folder_ / "shot-1.png").string(), &before)) << Log();
    int barTop = before.height - 1;
    while (barTop > 0 && before.At(1, barTop) != GetSysColor(COLOR_BTNSHADOW)) --barTop;
    const int below = barTop - GetSystemMetrics(SM_CYHSCROLL) + 3;
    // The pointer is held out there for a second: that second is the user's
    // input, which the test measures the scroll by, not a wait for the viewer.
    ASSERT_NO_FATAL_FAILURE(Steps({"mousemove" + w + "100 200", "mousedown 1",
                                   "mousemove" + w + "100 " + std::to_string(below) + " sleep 1 mouseup 1",
                                   "key Escape"}));
    ASSERT_NO_FATAL_FAILURE(Quit(*run.viewer));

    const std::string lines = ReadFile(run.transcript);
    SCOPED_TRACE(lines);
    const long top = FinalValues(lines)["TopLineNumber"];
    EXPECT_GT(top, 1) << "the drag scrolled";
    EXPECT_LE(top, 40) << "a second's drag 3 pixels out went " << top - 1 << " lines";
}

// Pictures of the viewer: bands of text rows and runs of one colour.
class ViewerPictures : public ViewerUnderXvfb {
protected:
    static constexpr int kBelowFormCaption = 22;  // the form's caption is 20 rows with its frame
    // Starts the viewer on `file`, runs the xdotool steps (each a separate
    // call, since `type` takes every word after it; "%W" stands for the
    // window), ends with Escape and reads the exit snapshot.
    void Run(const std::filesystem::path& file, std::vector<std::string> args, const std::vector<std::string>& steps,
             Picture* picture) {
        const std::string snapshot = (folder_ / "snapshot.png").string();
        std::filesystem::remove(snapshot);
        args.insert(args.begin(), file.string());
        for (const std::string& a : {std::string("--size"), std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                     std::string("--transcript"), Transcript(), std::string("--snapshot"), snapshot})
            args.push_back(a);
        auto viewer = StartViewer(args);
        const std::string window = WindowOf("kvfd - " + file.filename().string());
        ASSERT_FALSE(window.empty()) << Log();
        w_ = " --window " + window + " ";
        ASSERT_NO_FATAL_FAILURE(Step("windowfocus --sync " + window + " mousemove" + w_ + "320 380"));
        for (std::string step : steps) {
            for (size_t at; (at = step.find("%W")) != std::string::npos;) step.replace(at, 2, w_);
            ASSERT_NO_FATAL_FAILURE(Step(step));
        }
        ASSERT_NO_FATAL_FAILURE(Quit(*viewer));
        ASSERT_TRUE(ReadPng(snapshot, picture)) << Log();
    }
    std::string Transcript() const { return TranscriptPath(); }
    static std::string At(int x, int y) { return "%W" + std::to_string(x) + " " + std::to_string(y); }

    struct Band {
        int top, bottom;  // pixel rows holding ink, bottom exclusive
    };
    // Text rows of the control: runs of pixel rows with ink left of x1.
    static std::vector<Band> Bands(const Picture& p, int x1) {
        const COLORREF paper = p.At(x1 - 1, 40);
        std::vector<Band> bands;
        for (int y = kBelowFormCaption + 2; y < kHeight - 60; ++y) {
            bool ink = false;
            for (int x = 6; x < x1 && !ink; ++x) ink = p.At(x, y) != paper;
            if (ink && (bands.empty() || bands.back().bottom != y)) bands.push_back({y, y + 1});
            else if (ink) bands.back().bottom = y + 1;
        }
        return bands;
    }
    // The rightmost column with ink in a band, -1 when none.
    static int LastInk(const Picture& p, const Band& b, int x1) {
        const COLORREF paper = p.At(x1 - 1, 40);
        for (int x = x1 - 1; x >= 0; --x)
            for (int y = b.top; y < b.bottom; ++y)
                if (p.At(x, y) != paper) return x;
        return -1;
    }
    static std::vector<COLORREF> Strip(const Picture& p, const Band& b, int x1) {
        std::vector<COLORREF> pixels;
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = 0; x < x1; ++x) pixels.push_back(p.At(x, y));
        return pixels;
    }
    struct ColourRun {
        int left = 0, right = 0, y = -1;  // right exclusive
    };
    // The longest horizontal run of one colour other than `paper` in the
    // rectangle: a selection's background.
    static ColourRun LongestRun(const Picture& p, int x0, int x1, int y0, int y1, COLORREF paper) {
        ColourRun best;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1;) {
                int end = x + 1;
                while (end < x1 && p.At(end, y) == p.At(x, y)) ++end;
                if (p.At(x, y) != paper && end - x > best.right - best.left) best = {x, end, y};
                x = end;
            }
        return best;
    }
    // The bounding box of the active caption's colour: the Find dialog's caption.
    static ColourRun CaptionOf(const Picture& p, int* top, int* bottom) {
        const COLORREF navy = GetSysColor(COLOR_ACTIVECAPTION);
        ColourRun box{kWidth, 0, -1};
        *top = kHeight;
        *bottom = 0;
        for (int y = kBelowFormCaption; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (p.At(x, y) == navy) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x + 1);
                    *top = std::min(*top, y);
                    *bottom = std::max(*bottom, y + 1);
                }
        return box;
    }
    std::string w_;
};

std::filesystem::path WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

// The dialog opens at the top right, clear of the hit in the middle rows,
// and its caption moves it (F12 takes the pictures while it is open).
TEST_F(ViewerPictures, FindDialogOpensClearOfTheHitAndMovesByItsCaption) {
    const std::filesystem::path file = WriteLines(folder_);
    Picture ignored;
    ASSERT_NO_FATAL_FAILURE(Run(file, {}, {"key ctrl+f", "type needle", "key Return", "key F12", "key Escape"},
                                &ignored));
    Picture before;
    ASSERT_TRUE(ReadPng((folder_ / "snapshot-1.png").string(), &before)) << Log();
    int top = 0, bottom = 0;
    const ColourRun caption = CaptionOf(before, &top, &bottom);
    ASSERT_LT(caption.left, caption.right) << "no dialog caption on screen";
    EXPECT_LT(top, kBelowFormCaption + 20);
    EXPECT_GT(caption.right, kWidth - 60);
    // Left of the dialog, right of every line's text.
    const COLORREF paper = before.At(caption.left - 5, kHeight - 80);
    const ColourRun hit = LongestRun(before, 6, caption.left, kBelowFormCaption + 2, kHeight - 60, paper);
    ASSERT_GE(hit.right - hit.left, 6 * 5) << "the selected word is not to be seen";
    EXPECT_GT(hit.y, bottom + 80) << "the hit is in the middle rows, below the dialog";

    // Now drag the form's caption (the form fills the screen and stays), then
    // the dialog's caption 150 px left and 100 px down, and take another picture.
    const int grabX = caption.left + 60, grabY = top + 8;
    const std::string lines = ReadFile(Transcript());
    ASSERT_NO_FATAL_FAILURE(Run(file, {},
                                {"mousemove" + At(300, 10), "mousedown 1", "mousemove" + At(200, 120), "mouseup 1",
                                 "key ctrl+f", "mousemove" + At(grabX, grabY), "mousedown 1",
                                 "mousemove" + At(grabX - 70, grabY + 50), "mousemove" + At(grabX - 150, grabY + 100),
                                 "mouseup 1", "key F12", "key Escape"},
                                &ignored));
    Picture after;
    ASSERT_TRUE(ReadPng((folder_ / "snapshot-1.png").string(), &after)) << Log();
    int movedTop = 0, movedBottom = 0;
    const ColourRun moved = CaptionOf(after, &movedTop, &movedBottom);
    EXPECT_EQ(moved.left, caption.left - 150);
    EXPECT_EQ(moved.right, caption.right - 150);
    EXPECT_EQ(movedTop, top + 100);
    EXPECT_NE(lines.find("event SearchComplete"), std::string::npos) << lines;
}

// A search with / highlights its other matches and the default rules tint
// an ERROR line, on the window as the user sees it.
TEST_F(ViewerPictures, AMatchIsHighlightedAndAnErrorLineTinted) {
    const std::filesystem::path file = WriteBytes(folder_ / "marks.log", "xx needle yy needle\n"
                                                                         "ERROR went wrong\n"
                                                                         "plain\n");
    Picture picture;
    ASSERT_NO_FATAL_FAILURE(Run(file, {}, {"type /needle", "key Return"}, &picture));
    const auto rowsOf = [&picture](COLORREF colour, int* count) {
        std::vector<int> rows;
        *count = 0;
        for (int y = kBelowFormCaption; y < kHeight - 40; ++y)
            for (int x = 0; x < kWidth / 2; ++x)
                if (picture.At(x, y) == colour) {
                    ++*count;
                    if (rows.empty() || rows.back() != y) rows.push_back(y);
                }
        return rows;
    };
    int matchPixels = 0, errorPixels = 0;
    const std::vector<int> matchRows = rowsOf(RGB(0xFF, 0xE1, 0x3C), &matchPixels);
    const std::vector<int> errorRows = rowsOf(RGB(0xF8, 0xC8, 0xC4), &errorPixels);
    ASSERT_FALSE(matchRows.empty()) << "no highlighted match";
    ASSERT_FALSE(errorRows.empty()) << "no tinted line";
    EXPECT_LT(matchRows.back(), errorRows.front()) << "the match's row is above the ERROR line's";
    EXPECT_GT(errorPixels, matchPixels) << "the whole ERROR text is tinted, the match is one word";
    const std::string lines = ReadFile(Transcript());
    EXPECT_NE(lines.find("SelStart = 3"), std::string::npos) << lines;
}

// A UTF-8 file is detected and each character takes one column: the bar that
// ends both rows is drawn in one column, also with a search hit selected in
// the first row. Forced Latin-1, the two bytes of each character are two.
TEST_F(ViewerPictures, Utf8TextIsDrawnAndSelectedByCharacter) {
    const std::filesystem::path file = WriteBytes(folder_ / "utf8.txt",
                                                  "\xD0\x96\xD0\x96\xD0\x96 needle \xC3\xA9\xC3\xA9\xC3\xA9|\n"
                                                  "\n"
                                                  "WWW needle eee|\n");
    const int right = kWidth / 2;
    Picture picture;
    ASSERT_NO_FATAL_FAILURE(
        Run(file, {}, {"key ctrl+f", "type needle", "key Return", "key Escape"}, &picture));
    std::vector<Band> bands = Bands(picture, right);
    ASSERT_GE(bands.size(), 2u);
    const int bar = LastInk(picture, bands[1], right);
    EXPECT_EQ(LastInk(picture, bands[0], right), bar) << "the rows' columns differ";

    // "needle" is selected from the fifth column on, and the bar is four columns after it.
    const COLORREF paper = picture.At(right - 1, 40);
    const ColourRun hit = LongestRun(picture, 0, right, bands[0].top - 4, bands[0].bottom + 4, paper);
    ASSERT_EQ((hit.right - hit.left) % 6, 0) << hit.left << ".." << hit.right;
    const int column = (hit.right - hit.left) / 6;
    ASSERT_GT(column, 3);
    EXPECT_GE(bar - hit.right, 4 * column);
    EXPECT_LT(bar - hit.right, 5 * column);
    const std::map<std::string, long> v = FinalValues(ReadFile(Transcript()));
    EXPECT_EQ(v.at("SelStart"), 7);  // bytes, as ever
    EXPECT_EQ(v.at("SelLength"), 6);

    ASSERT_NO_FATAL_FAILURE(Run(file, {"--encoding", "latin1"}, {}, &picture));
    bands = Bands(picture, right);
    ASSERT_GE(bands.size(), 2u);
    EXPECT_GT(LastInk(picture, bands[0], right), LastInk(picture, bands[1], right));
}

// Tab stops: the viewer's default is every 8 columns, --tabs N every N, and
// --tabs 0 shows the tab's glyph. A face that is not installed is reported
// once, and the monospace face stands in (spaces line up with the stops).
TEST_F(ViewerPictures, TabsExpandAndAnUnknownFaceIsReported) {
    const std::filesystem::path file = WriteBytes(folder_ / "tabs.txt", "a\tb|\n\na       b|\n\na   b|\n");
    const int right = kWidth / 2;
    struct Case {
        std::vector<std::string> args;
        int sameRowAs;  // -1: like neither
    } cases[] = {
        {{"--font", "No Such Face 4711", "10"}, 1},
        {{"--tabs", "4"}, 2},
        {{"--tabs", "0"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        Picture picture;
        ASSERT_NO_FATAL_FAILURE(Run(file, c.args, {}, &picture));
        if (c.args[0] == "--font") {
            const std::string log = Log(), said = "font 'No Such Face 4711' is not installed";
            EXPECT_NE(log.find(said), std::string::npos) << log;
            EXPECT_EQ(log.find(said), log.rfind(said)) << "reported once";
        }
        const std::vector<Band> bands = Bands(picture, right);
        ASSERT_GE(bands.size(), 3u);
        for (int row : {1, 2})
            EXPECT_EQ(Strip(picture, bands[0], right) == Strip(picture, bands[size_t(row)], right), row == c.sameRowAs)
                << "row " << row;
    }
}

// --filter opens the results view below the main one: a row for each
// matching line, and Enter on the second shows its line at the top of the
// main view, selected.
TEST_F(ViewerPictures, TheResultsViewShowsTheMatchingLinesAndEnterShowsOne) {
    std::string text;
    const int needles[] = {5, 17, 33};
    for (int n = 1; n <= 40; ++n)
        text += "line " + std::to_string(n) +
                (std::find(std::begin(needles), std::end(needles), n) != std::end(needles) ? " holds the needle\n"
                                                                                            : " is filler\n");
    const std::filesystem::path file = WriteBytes(folder_ / "filtered.txt", text);
    const auto resultsDone = [this] {
        for (auto waited = 0ms; ReadFile(Transcript()).find("results.ms = ") == std::string::npos; waited += 5ms) {
            ASSERT_LT(waited, 30s) << "the results did not complete\n" << Log();
            std::this_thread::sleep_for(5ms);
        }
    };
    Picture picture;
    ASSERT_NO_FATAL_FAILURE(Run(file, {"--filter", "needle"}, {"key Tab", "key Down", "key Return"}, &picture));
    ASSERT_NO_FATAL_FAILURE(resultsDone());
    const std::map<std::string, long> v = FinalValues(ReadFile(Transcript()));
    EXPECT_EQ(v.at("results.TotalLines"), 3);
    EXPECT_EQ(v.at("results.TopLineNumber"), 2);
    EXPECT_EQ(v.at("TopLineNumber"), 17);
    EXPECT_EQ(v.at("SelStart"), long(text.find("line 17 ")));
    EXPECT_EQ(v.at("SelLength"), long(std::string("line 17 holds the needle\n").size()));

    // Below the splitter (its light top line spans the form), the two rows
    // left in view after the Down (their highlighted needles, which fill
    // whole rows, are not ink), and the main view's top row selected.
    const COLORREF light = GetSysColor(COLOR_WINDOW);
    int splitter = kBelowFormCaption;
    const auto lightAcross = [&](int y) {
        for (int x = 8; x < kWidth - 8; ++x)
            if (picture.At(x, y) != light) return false;
        return true;
    };
    while (splitter < kHeight && !lightAcross(splitter)) ++splitter;
    ASSERT_LT(splitter, kHeight - 60) << "no splitter below the main view";
    const COLORREF paper = picture.At(kWidth - 40, splitter + 20);
    int rows = 0;
    for (int y = splitter + 10, inkBefore = false; y < splitter + 10 + 60; ++y) {  // inside its frame
        bool ink = false;
        for (int x = 40; x < kWidth / 2 && !ink; ++x)
            ink = picture.At(x, y) != paper && picture.At(x, y) != RGB(0xFF, 0xE1, 0x3C);
        rows += ink && !inkBefore;
        inkBefore = ink;
    }
    EXPECT_EQ(rows, 2);
    const ColourRun selected = LongestRun(picture, 8, kWidth / 2, kBelowFormCaption + 8, kBelowFormCaption + 24, paper);
    EXPECT_GT(selected.right - selected.left, 100);
}

TEST(ViewerWithoutDisplay, SaysSoAndWritesThePng) {
    const std::filesystem::path folder = FreshFolder("headless");
    const std::filesystem::path file = WriteLines(folder);
    const CommandResult r = RunCommand("cd " + ShellQuote(folder.string()) + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                       ShellQuote(kKvfd) + " view " + ShellQuote(file.string()) +
                                       " --size 320x200 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("no display"), std::string::npos) << r.out;
    Picture picture;
    ASSERT_TRUE(ReadPng((folder / "kvfd.png").string(), &picture)) << r.out;
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 200);
}

// ---- A file that changes while it is shown ------------------------------------
// End to end: follow mode keeps the end through growth and rotation while
// the test writes the file as a logger would (the rest is in-process).

std::string LogLine(int n) {
    char line[40];
    std::snprintf(line, sizeof line, "line %03d of the log\n", n);
    return line;
}
const int kLogLineBytes = int(LogLine(1).size());

void Append(const std::filesystem::path& file, int first, int last, std::ios::openmode mode = std::ios::app) {
    std::ofstream out(file, std::ios::binary | std::ios::out | mode);
    for (int n = first; n <= last; ++n) out << LogLine(n);
}

class ViewerAndAChangingFile : public ViewerUnderXvfb {
protected:
    void Start(int lines, std::vector<std::string> args = {}) {
        file_ = folder_ / "app.log";
        Append(file_, 1, lines, std::ios::trunc);
        args.insert(args.end(), {"--size", "640x400"});
        ASSERT_NO_FATAL_FAILURE(Launch(file_, args, &s_));
    }
    // Waits for a status text holding `part`, shown after the last one waited
    // for; returns it.
    std::string Await(const std::string& part) {
        for (auto waited = 0ms; waited < 10s; waited += 50ms) {
            const std::vector<std::string> texts = StatusTexts(ReadFile(s_.transcript));
            const size_t at = NextWith(texts, seen_, part);
            if (at < texts.size()) {
                seen_ = at + 1;
                return texts[at];
            }
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << "no status with '" << part << "' in\n" << ReadFile(s_.transcript);
        return "";
    }
    // The first status that counts `total` lines.
    std::string ShownWhenTotalIs(long total) { return Await(" of " + std::to_string(total) + " ("); }

    std::filesystem::path file_;
    Session s_;
    size_t seen_ = 0;
};

// At the end: the last line on the last row (the rows vary with the status
// bar's height, which wraps long messages).
TEST_F(ViewerAndAChangingFile, FollowKeepsTheEndThroughGrowthAndTruncationUntilScrolledUp) {
    ASSERT_NO_FATAL_FAILURE(Start(10, {"--follow"}));
    Await("| Following");
    Append(file_, 11, 100);
    const std::pair<long, long> grown = LinesShown(ShownWhenTotalIs(100));
    EXPECT_GT(grown.first, 1) << "the view did not move to the end";
    EXPECT_EQ(grown.second, 100);
    Append(file_, 101, 200);
    EXPECT_EQ(LinesShown(ShownWhenTotalIs(200)).second, 200);
    // Rotation by truncation, as copytruncate does: reloaded from the start.
    Append(file_, 1, 3, std::ios::trunc);
    const std::string rotated = Await("app.log was truncated: reloaded from its start");
    EXPECT_EQ(LinesShown(rotated), std::make_pair(1L, 3L)) << rotated;
    Append(file_, 4, 103);
    EXPECT_EQ(LinesShown(ShownWhenTotalIs(103)).second, 103);
    ASSERT_NO_FATAL_FAILURE(Step("key Up"));
    const std::string off = Await("Follow mode off (scrolled up)");
    EXPECT_LT(LinesShown(off).second, 103);
    Append(file_, 104, 113);
    Await("file has grown by " + std::to_string(10 * kLogLineBytes) + " bytes");
    // End twice follows again.
    ASSERT_NO_FATAL_FAILURE(Step("key End key End"));
    const std::string again = Await("| Following");
    EXPECT_NE(again.find(" of 113 ("), std::string::npos) << again;
    EXPECT_EQ(LinesShown(again).second, 113);
    ASSERT_EQ(X("key q").status, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectQuit(*s_.viewer));
    EXPECT_EQ(FinalValues(ReadFile(s_.transcript))["TopLineNumber"], LinesShown(again).first);
}

// What the window shows is the platform's screen, each pixel scale x scale,
// after a resize, a scroll and a selection that change only some of its rows;
// and only the accelerated renderer maps a GL library.
struct WindowCase {
    const char* renderer;
    int scale;
    bool mapsGl;
};
void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.renderer << " x" << c.scale; }
class ViewerWindow : public ViewerUnderXvfb, public testing::WithParamInterface<WindowCase> {
protected:
    // Pixels of the window that differ from the screen's picture, with the
    // first of them, in its top `rows` rows (all when negative).
    static int Mismatches(const Picture& screen, int scale, const std::vector<uint32_t>& window, std::string* first,
                          int rows = -1) {
        const int width = screen.width * scale;
        int count = 0;
        for (int y = 0; y < (rows < 0 ? screen.height * scale : rows); ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t rgb = window[size_t(y) * size_t(width) + size_t(x)];
                const COLORREF shown = (rgb >> 16) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
                if (shown == screen.At(x / scale, y / scale)) continue;
                if (count++ == 0) first->assign("window pixel " + std::to_string(x) + "," + std::to_string(y));
            }
        return count;
    }
    // Once F12 has written the snapshot `numbered` (of `size` screen pixels),
    // the window shows it: it is drawn when the viewer next waits for input.
    void ExpectWindowShows(const Session& s, const std::string& numbered, int scale, std::pair<int, int> size,
                           int rows = -1) {
        for (auto waited = 0ms; ReadFile(s.transcript).find("snapshot " + numbered) == std::string::npos;
             waited += 50ms) {
            ASSERT_LT(waited, 10s) << "F12 wrote no snapshot\n" << Log();
            std::this_thread::sleep_for(50ms);
        }
        Picture screen;
        ASSERT_TRUE(ReadPng(numbered, &screen));
        ASSERT_EQ(std::make_pair(screen.width, screen.height), size);
        std::vector<uint32_t> window;
        std::string why, first;
        int wrong = -1;
        for (auto waited = 0ms; wrong != 0 && waited < 10s; waited += 50ms) {
            if (wrong > 0) std::this_thread::sleep_for(50ms);
            ASSERT_TRUE(ReadWindowPixels(display_, s.window, screen.width * scale, screen.height * scale, &window, &why))
                << why;
            wrong = Mismatches(screen, scale, window, &first, rows);
        }
        EXPECT_EQ(wrong, 0) << numbered << ": first at " << first;
    }
    // The GL libraries (libGL, Mesa's DRI drivers, LLVM) among the process's mappings.
    static std::set<std::string> GlLibraries(pid_t pid) {
        std::istringstream maps(ReadFile("/proc/" + std::to_string(pid) + "/maps"));
        std::set<std::string> found;
        for (std::string line; std::getline(maps, line);) {
            const std::string name = line.substr(std::min(line.size(), line.rfind('/') + 1));
            for (const char* gl : {"libGL", "_dri.so", "libLLVM"})
                if (name.find(gl) != std::string::npos) found.insert(name);
        }
        return found;
    }
};

TEST_P(ViewerWindow, ShowsThePlatformsScreen) {
    const WindowCase c = GetParam();
    const std::string shot = (folder_ / "shot.png").string(), numbered = (folder_ / "shot-1.png").string();
    Session s;
    ASSERT_NO_FATAL_FAILURE(Launch(WriteLines(folder_),
                                   {"--size", "480x320", "--scale", std::to_string(c.scale), "--renderer", c.renderer,
                                    "--snapshot", shot},
                                   &s));
    // Resized first: the screen follows the window, which is drawn whole again.
    ASSERT_EQ(X("windowsize --sync " + s.window + " 600 400 sleep 0.3 key Next Down Down sleep 0.2 click 1 sleep 0.3 "
                "key F12")
                  .status,
              0);
    ASSERT_NO_FATAL_FAILURE(ExpectWindowShows(s, numbered, c.scale, {600 / c.scale, 400 / c.scale}));
    const std::set<std::string> gl = GlLibraries(s.viewer->Pid());
    EXPECT_EQ(!gl.empty(), c.mapsGl) << testing::PrintToString(gl);
    ASSERT_EQ(X("key q").status, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectQuit(*s.viewer));
}

// A window whose size is not whole screen pixels shows the screen and
// black in the part of a screen pixel left over at its right and bottom.
TEST_P(ViewerWindow, IsBlackBeyondTheScaledScreen) {
    const WindowCase c = GetParam();
    if (c.scale == 1) GTEST_SKIP() << "at scale 1 the screen fills any window";
    const std::string shot = (folder_ / "shot.png").string(), numbered = (folder_ / "shot-1.png").string();
    Session s;
    ASSERT_NO_FATAL_FAILURE(Launch(WriteLines(folder_),
                                   {"--size", "240x160", "--scale", std::to_string(c.scale), "--renderer", c.renderer,
                                    "--snapshot", shot},
                                   &s));
    const int width = 240 * c.scale + 1, height = 160 * c.scale + 1;
    ASSERT_NO_FATAL_FAILURE(
        Step("windowsize --sync " + s.window + " " + std::to_string(width) + " " + std::to_string(height)));
    ASSERT_EQ(X("key F12").status, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectWindowShows(s, numbered, c.scale, {240, 160}));
    std::vector<uint32_t> window;
    std::string why;
    ASSERT_TRUE(ReadWindowPixels(display_, s.window, width, height, &window, &why)) << why;
    int notBlack = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x == width - 1 || y == height - 1) && window[size_t(y) * size_t(width) + size_t(x)] != 0) ++notBlack;
    EXPECT_EQ(notBlack, 0) << "of the " << width + height - 1 << " pixels beyond the screen";
    ASSERT_EQ(X("key q").status, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectQuit(*s.viewer));
}

// While following, each update changes most rows at once (the lines move
// up, the status bar counts them): after each the window is the screen.
TEST_P(ViewerWindow, ShowsEachUpdateOfAFollowedFile) {
    const WindowCase c = GetParam();
    const std::filesystem::path file = folder_ / "app.log";
    const std::string shot = (folder_ / "shot.png").string();
    Append(file, 1, 10, std::ios::trunc);
    Session s;
    ASSERT_NO_FATAL_FAILURE(Launch(file,
                                   {"--follow", "--size", "480x320", "--scale", std::to_string(c.scale), "--renderer",
                                    c.renderer, "--snapshot", shot},
                                   &s));
    int total = 10;
    for (int update = 1; update <= 3; ++update) {
        Append(file, total + 1, total + 7 * update);
        total += 7 * update;
        const std::string counted = " of " + std::to_string(total) + " (";
        for (auto waited = 0ms; ReadFile(s.transcript).find(counted) == std::string::npos; waited += 50ms) {
            ASSERT_LT(waited, 10s) << "no status counting " << total << " lines\n" << ReadFile(s.transcript);
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_EQ(X("key F12").status, 0);
        const std::string numbered = (folder_ / ("shot-" + std::to_string(update) + ".png")).string();
        ASSERT_NO_FATAL_FAILURE(ExpectWindowShows(s, numbered, c.scale, {480, 320}));
    }
    ASSERT_EQ(X("key q").status, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectQuit(*s.viewer));
}

// A window over the lower half of the viewer's: the rows a followed reload
// moves up come from under it, where the viewer's window holds nothing; the
// rows above it still show the screen.
TEST_P(ViewerWindow, ShowsAFollowedFileAboveAWindowCoveringIt) {
    const WindowCase c = GetParam();
    if (c.scale != 1) GTEST_SKIP() << "the window's own pixels move only at scale 1";
    const std::filesystem::path file = folder_ / "app.log";
    const std::string shot = (folder_ / "shot.png").string(), numbered = (folder_ / "shot-1.png").string();
    Append(file, 1, 60, std::ios::trunc);
    Session s;
    ASSERT_NO_FATAL_FAILURE(
        Launch(file, {"--follow", "--size", "480x320", "--renderer", c.renderer, "--snapshot", shot}, &s));
    const CoveringWindow cover(display_, s.window, 0, 160, 480, 160);
    ASSERT_TRUE(cover.error.empty()) << cover.error;
    ASSERT_NO_FATAL_FAILURE(Step("key Pause"));  // the viewer has drawn with the cover on
    Append(file, 61, 63);
    for (auto waited = 0ms; ReadFile(s.transcript).find(" of 63 (") == std::string::npos; waited += 50ms) {
        ASSERT_LT(waited, 10s) << "no status counting 63 lines\n" << ReadFile(s.transcript);
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(X("key F12").status, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectWindowShows(s, numbered, 1, {480, 320}, 160));
    ASSERT_EQ(X("key q").status, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectQuit(*s.viewer));
}

INSTANTIATE_TEST_SUITE_P(Renderers, ViewerWindow,
                         testing::Values(WindowCase{"surface", 1, false}, WindowCase{"surface", 2, false},
                                         WindowCase{"software", 2, false}, WindowCase{"accelerated", 1, true}),
                         [](const testing::TestParamInfo<WindowCase>& info) {
                             return std::string(info.param.renderer) + "_scale" + std::to_string(info.param.scale);
                         });

}  // namespace
