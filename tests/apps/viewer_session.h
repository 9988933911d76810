// The viewer's program in-process, without a window: the platform's screen,
// input fed through the program's filters as a front end feeds it (an event
// is translated only when the platform asks for the next one), the
// platform's virtual clock for the file watch's timer, and the transcript
// the viewer writes.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/transcript.h"
#include "kv16/commdlg.h"
#include "kv16/frontend.h"
#include "kv16/screen.h"
#include "kv16/user.h"
#include "test_temp_path.h"
#include "view_input.h"
#include "view_program.h"
#include "view_rows.h"

namespace viewer_session {

constexpr int kWidth = 640, kHeight = 400;

class ViewerSession : public ::testing::Test {
protected:
    void SetUp() override {
        // The search history goes to this test's own folder, not the user's.
        stateHome_ = TestTempPath("state");
        std::filesystem::create_directories(stateHome_);
        setenv("XDG_STATE_HOME", stateHome_.c_str(), 1);
        UseVirtualClock(true);
        out_ = open_memstream(&buffer_, &size_);
        ASSERT_NE(out_, nullptr);
        transcript_ = std::make_unique<::Transcript>(out_);
    }
    void TearDown() override {
        if (program_) program_->Stop();
        program_.reset();
        SetFrontendHooks({});
        UseVirtualClock(false);
        transcript_.reset();
        std::fclose(out_);
        std::free(buffer_);
        for (const std::string& path : files_) std::filesystem::remove(path);
        std::filesystem::remove_all(stateHome_);
        unsetenv("XDG_STATE_HOME");
    }

    // The viewer on `path` (none when empty), as `kvfd view` starts it.
    void Start(const std::string& path, ViewOptions options = {}) {
        options.width = kWidth;
        options.height = kHeight;
        program_ = std::make_unique<ViewerProgram>(options, transcript_.get());
        std::string error;
        ASSERT_TRUE(program_->Start(kWidth, kHeight, &error)) << error;
        program_->OnTitle([this](const std::string& title) { title_ = title; });
        events_ = program_->Events();
        feed_.Attach(&events_);
        SetFrontendHooks({
            .nextInput = [this](InputEvent& out) { return NextInput(out); },
            .idle = [this] { return CloseForgottenDialog(); },
            .beep = [this](UINT) { transcript_->Line(BeepLine()); },
        });
        if (!path.empty()) program_->Open(path);
        Pump();
    }

    std::string WriteFile(const std::string& name, const std::string& bytes) {
        files_.push_back(WriteTestTempFile(name, bytes));
        return files_.back();
    }

    // ---- Input, queued; Pump() lets the viewer take it --------------------------
    void Press(UINT vk, bool ctrl = false, bool shift = false) {
        raw_.push_back([this, vk, ctrl, shift] { feed_.Key(KeyPress{vk, true, ctrl, shift, false}); });
        raw_.push_back([this, vk, ctrl, shift] { feed_.Key(KeyPress{vk, false, ctrl, shift, false}); });
    }
    // Typed text as a keyboard gives it: a letter, digit or space is its key's
    // press, its text, its release; other characters have no key of the
    // platform's and come as text alone.
    void Type(const std::string& text) {
        for (char c : text) {
            const UINT vk = KeyOf(c);
            const bool shift = c >= 'A' && c <= 'Z';
            if (vk) raw_.push_back([this, vk, shift] { feed_.Key(KeyPress{vk, true, false, shift, false}); });
            raw_.push_back([this, c] { feed_.Text(std::string(1, c)); });
            if (vk) raw_.push_back([this, vk, shift] { feed_.Key(KeyPress{vk, false, false, shift, false}); });
        }
    }
    // In the Find dialog once it is open: the text, Find Next, then Escape.
    void FindInTheDialog(const std::string& text) {
        Type(text);
        Press(VK_RETURN);
        Press(VK_ESCAPE);
    }
    // Queued with the input: the search running then answers and the loop
    // takes the answer before it reads on, in whatever loop reads on.
    void AnswerArrives() {
        raw_.push_back([this] { TakeTheAnswer(false); });
    }
    // Queued with the input: a look at the viewer, in whatever loop reads on.
    void Look(std::function<void()> look) { raw_.push_back(std::move(look)); }
    void Drop(const std::string& path) {
        raw_.push_back([this, path] { events_.dropped(path); });
    }
    // What the window's front end does when the file watch wakes it.
    void FileNews() {
        raw_.push_back([this] { events_.fileNews(); });
    }
    void SideWheel(int clicks) {
        raw_.push_back([this, clicks] { events_.sideWheel(clicks); });
    }
    // A press, moves and a release of the left button at the control's client points.
    void Drag(int16_t x, int16_t fromY, int16_t toY) {
        const HWND control = program_->Display()->Window();
        raw_.push_back([this, control, x, fromY] { feed_.Push(MouseEventAt(control, InputKind::MouseMove, x, fromY)); });
        raw_.push_back([this, control, x, fromY] { feed_.Push(MouseEventAt(control, InputKind::MouseDown, x, fromY)); });
        raw_.push_back([this, control, x, toY] { feed_.Push(MouseEventAt(control, InputKind::MouseMove, x, toY)); });
        raw_.push_back([this, control, x, toY] { feed_.Push(MouseEventAt(control, InputKind::MouseUp, x, toY)); });
    }
    // A double-click of the left button at a client point of `window`.
    void DoubleClick(HWND window, int16_t x, int16_t y) {
        for (const InputKind kind : {InputKind::MouseMove, InputKind::MouseDown, InputKind::MouseUp,
                                     InputKind::MouseDblClk, InputKind::MouseUp})
            raw_.push_back([this, window, kind, x, y] { feed_.Push(MouseEventAt(window, kind, x, y)); });
    }
    // A click of the left button at a client point of `window`.
    void Click(HWND window, int16_t x, int16_t y) {
        raw_.push_back([this, window, x, y] { feed_.Push(MouseEventAt(window, InputKind::MouseMove, x, y)); });
        raw_.push_back([this, window, x, y] { feed_.Push(MouseEventAt(window, InputKind::MouseDown, x, y)); });
        raw_.push_back([this, window, x, y] { feed_.Push(MouseEventAt(window, InputKind::MouseUp, x, y)); });
    }
    // Dispatches until the viewer is idle; false once it has quit. A search
    // on its worker is waited for, and the loop's timer then takes its answer.
    bool Pump() {
        for (;;) {
            if (!kvhost::Host::Instance().Pump()) return false;
            if (!raw_.empty() || !feed_.Empty()) continue;
            // A character without a key is the last input read: what it posted runs now.
            if (!kvhost::Host::Instance().Pump()) return false;
            if (!program_->WorkersRunning()) return true;
            program_->WaitForWorkers();
            AdvanceClock(kSearchPollMs);
        }
    }
    // The file watch's timer comes due.
    void Poll() {
        AdvanceClock(kFilePollMs);
        Pump();
    }

    // ---- What the viewer showed ---------------------------------------------------
    std::string Status() const { return program_->StatusText(); }
    std::string TranscriptText() {
        std::fflush(out_);
        return std::string(buffer_, size_);
    }
    // The status texts in the order shown.
    std::vector<std::string> StatusTexts() {
        std::vector<std::string> texts;
        std::istringstream in(TranscriptText());
        std::string line;
        while (std::getline(in, line)) {
            if (line.compare(0, 10, "status = \"") != 0 || line.size() < 11) continue;
            std::string text;
            for (size_t i = 10; i + 1 < line.size(); ++i) text += line[i] == '\\' ? line[++i] : line[i];
            texts.push_back(text);
        }
        return texts;
    }
    // Whole rows the control shows now, as the viewer counts them.
    int32_t VisibleRowsNow() {
        return VisibleRows(program_->Display()->Window(), ControlFrame{Number("BevelSize"), Number("BorderStyle")});
    }
    int32_t Number(const char* property) {
        kvhost::Value v;
        EXPECT_TRUE(program_->Display()->Get(property, &v).Ok()) << property;
        return v.number;
    }

    std::unique_ptr<ViewerProgram> program_;
    std::string title_;
    bool dialogLeftOpen_ = false;  // the Find dialog waited for input that never came

private:
    static UINT KeyOf(char c) {
        if (c >= 'a' && c <= 'z') return UINT(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return UINT(c);
        return c == ' ' ? UINT(VK_SPACE) : 0;
    }
    // The loop's look at the worker comes due once; each input read until
    // it has looked lets the loop's timers run (one a read).
    void TakeTheAnswer(bool due) {
        if (!program_->WorkersRunning()) return;
        program_->WaitForWorkers();
        if (!due) AdvanceClock(kSearchPollMs);
        raw_.push_front([this] { TakeTheAnswer(true); });
    }
    bool NextInput(InputEvent& out) {
        // One action at a time, as a front end reads one event per call: what
        // the program posts for it runs before the next is read.
        if (feed_.Empty() && !raw_.empty()) {
            const std::function<void()> next = std::move(raw_.front());
            raw_.pop_front();
            next();
        }
        return feed_.Next(out);
    }
    // A loop that waits for the user (the dialog's) reads on; once nothing is
    // left, the dialog would wait for ever: the test closes it.
    bool CloseForgottenDialog() {
        if (!raw_.empty() || !feed_.Empty()) return true;  // the user is still typing
        const HWND dialog = FindDialogWindow();
        if (!dialog) return false;
        dialogLeftOpen_ = true;
        PostMessage(dialog, WM_COMMAND, IDCANCEL, LPARAM(MAKELONG(FindDialogItem(IDC_FIND_CANCEL), BN_CLICKED)));
        return true;
    }

    std::FILE* out_ = nullptr;
    char* buffer_ = nullptr;
    size_t size_ = 0;
    std::unique_ptr<::Transcript> transcript_;
    FrontendEvents events_;
    InputFeed feed_;
    std::deque<std::function<void()>> raw_;
    std::vector<std::string> files_;
    std::string stateHome_;  // $XDG_STATE_HOME while the test runs
};

// "Lines FIRST-LAST of ...": the lines in view; {0, 0} for another text.
inline std::pair<long, long> LinesShown(const std::string& status) {
    long first = 0, last = 0;
    if (std::sscanf(status.c_str(), "Lines %ld-%ld", &first, &last) != 2) return {0, 0};
    return {first, last};
}

// The index of the first text from `from` on that holds `part`; texts.size() when none does.
inline size_t NextWith(const std::vector<std::string>& texts, size_t from, const std::string& part) {
    while (from < texts.size() && texts[from].find(part) == std::string::npos) ++from;
    return from;
}

// The lines named by "Selection: line N" in the order they were shown.
inline std::vector<long> SelectedLines(const std::vector<std::string>& texts) {
    std::vector<long> lines;
    for (const std::string& t : texts) {
        const size_t at = t.find("Selection: line ");
        if (at == std::string::npos) continue;
        const long line = std::strtol(t.c_str() + at + 16, nullptr, 10);
        if (lines.empty() || lines.back() != line) lines.push_back(line);
    }
    return lines;
}

}  // namespace viewer_session
