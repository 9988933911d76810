// A program's session with one KvFileDisplay on a form: files to show,
// properties, the record's private fields, and user input that goes through
// the platform's scripted input and the message queue. ControlSession is
// the part without input, which the display suites build on too.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/control_record.h"
#include "kv16/gdi.h"
#include "kv16/guards.h"
#include "kv16/kernel.h"
#include "kv16/screen.h"
#include "kv16/testing.h"
#include "kv16/user.h"
#include "kvhost/host.h"
#include "test_temp_path.h"

namespace input_session {

// Bevel 0 plus the single-line border of the default BorderStyle.
constexpr int16_t kMouseInset = 1;

// The host for the suite, the form and its one control, the events the
// control raised and the files written for it, all gone after each test.
class ControlSession : public ::testing::Test {
protected:
    static void TearDownTestSuite() { kvhost::Host::Instance().Stop(); }
    void TearDown() override {
        if (form_) Host().DestroyForm(form_);
        for (const std::string& path : files_) std::filesystem::remove(path);
    }

    static kvhost::Host& Host() { return kvhost::Host::Instance(); }

    std::string WriteFile(const std::string& bytes) {
        files_.push_back(WriteTestTempFile(std::to_string(files_.size()) + ".txt", bytes));
        return files_.back();
    }

    // The control's events from now on go to events_.
    void RecordEvents() {
        control_->OnEvent([this](kvhost::Control&, const std::string& name) { events_.push_back(name); });
    }

    HWND Window() const { return control_->Window(); }

    kvhost::PropError Set(const std::string& name, const kvhost::Value& v) { return control_->Set(name, v); }
    int32_t Number(const std::string& name) {
        kvhost::Value v;
        const kvhost::PropError err = control_->Get(name, &v);
        EXPECT_TRUE(err.Ok()) << name << ": " << err.text;
        return v.number;
    }
    ControlRecord Record() const {
        ControlRecord r{};
        const std::vector<uint8_t> bytes = control_->RecordBytes();
        std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
        return r;
    }

    // The metrics of `font` as the control's window draws it.
    TEXTMETRIC MetricsOf(HFONT font) const {
        const kv16::WindowDC dc(Window());
        const HGDIOBJ saved = SelectObject(dc.Handle(), font);
        TEXTMETRIC tm{};
        GetTextMetrics(dc.Handle(), &tm);
        SelectObject(dc.Handle(), saved);
        return tm;
    }

    kvhost::Form* form_ = nullptr;
    kvhost::Control* control_ = nullptr;
    std::vector<std::string> events_;

private:
    std::vector<std::string> files_;
};

class InputSession : public ControlSession {
protected:
    static void SetUpTestSuite() {
        kvhost::Host& host = kvhost::Host::Instance();
        if (host.Running()) return;
        std::string error;
        ASSERT_TRUE(host.Start(kvhost::HostConfig{}, &error)) << error;
    }

    void SetUp() override {
        ASSERT_TRUE(Host().Running());
        form_ = Host().CreateForm(600, 500);
        ASSERT_NE(form_, nullptr);
        beepsAtStart_ = BeepCount();
    }
    void TearDown() override {
        ClearScriptedInput();
        if (GetCapture()) ReleaseCapture();
        ControlSession::TearDown();
    }

    // A control showing `bytes` with exactly `rows` whole rows, painted once.
    kvhost::Control* ShowFile(const std::string& bytes, int rows,
                              std::vector<std::pair<std::string, kvhost::Value>> saved = {}) {
        kvhost::PropError err;
        control_ = form_->CreateControl("Display1", 10, 10, 400, 100, saved, &err);
        EXPECT_TRUE(err.Ok()) << err.text;
        if (!control_) return nullptr;
        RecordEvents();
        SetRows(rows);
        EXPECT_TRUE(Set("FileName", WriteFile(bytes)).Ok());
        Host().Pump();
        EXPECT_EQ(Record().VisibleLines, rows);
        events_.clear();
        return control_;
    }

    // Sizes the window so that its text area holds `rows` lines of the
    // control's font and the mouse rows are RowHeight() pixels high.
    void SetRows(int rows) {
        const HWND hwnd = Window();
        const TEXTMETRIC tm = MetricsOf(HFONT(Record().FontHandle));
        const int lineHeight = tm.tmHeight + tm.tmExternalLeading;
        // The text area is 10 pixels lower than the mouse rows (the margins).
        rowHeight_ = int16_t(lineHeight + (10 + rows - 1) / rows);
        RECT window, client;
        GetWindowRect(hwnd, &window);
        GetClientRect(hwnd, &client);
        const int frame = (window.bottom - window.top) - client.bottom;
        clientHeight_ = int16_t(2 * kMouseInset + rows * rowHeight_);
        POINT origin{window.left, window.top};
        ScreenToClient(form_->Window(), &origin);
        MoveWindow(hwnd, origin.x, origin.y, int16_t(window.right - window.left), int16_t(clientHeight_ + frame),
                   TRUE16);
    }

    int16_t RowHeight() const { return rowHeight_; }
    int16_t ClientHeight() const { return clientHeight_; }
    // The middle of a row, in client coordinates.
    int16_t RowY(int row) const { return int16_t(kMouseInset + row * rowHeight_ + rowHeight_ / 2); }

    // The user's key on the control, which has the focus first.
    void Key(UINT vk, bool ctrl = false, int repeat = 1) {
        SetFocus(Window());
        ScriptKeyPress(vk, ctrl, false, false, repeat);
        Host().Pump();
    }
    void Mouse(InputKind kind, int16_t x, int16_t y) { ScriptMouseAt(Window(), kind, x, y); }
    void Press(int16_t y) {
        Mouse(InputKind::MouseDown, 20, y);
        Host().Pump();
    }

    unsigned Beeps() const { return BeepCount() - beepsAtStart_; }
    int EventCount(const std::string& name) const { return int(std::count(events_.begin(), events_.end(), name)); }

    // CF_TEXT as a reader sees it (to the first zero byte); false when none.
    static bool ClipboardText(std::string* text) {
        if (!OpenClipboard(0)) return false;
        const HANDLE block = GetClipboardData(CF_TEXT);
        if (block) {
            const char* bytes = static_cast<const char*>(FarToNative(GlobalLock(block)));
            text->assign(bytes, strnlen(bytes, GlobalSize(block)));
            GlobalUnlock(block);
        }
        CloseClipboard();
        return block != 0;
    }
    static void PutOnClipboard(const std::string& text) {
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(text.size() + 1));
        std::memcpy(FarToNative(GlobalLock(block)), text.c_str(), text.size());
        GlobalUnlock(block);
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        SetClipboardData(CF_TEXT, block);
        CloseClipboard();
    }

private:
    unsigned beepsAtStart_ = 0;
    int16_t rowHeight_ = 0;
    int16_t clientHeight_ = 0;
};

// Lines "line 1", "line 2", ... of different lengths, each ended by CR LF.
inline std::string NumberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + std::string(size_t(i % 7), '.') + "\r\n";
    return text;
}
// Offset of the first byte of each line (index = line number; [count + 1]
// is the file length).
inline std::vector<int32_t> LineStarts(const std::string& text) {
    std::vector<int32_t> starts{0, 0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(int32_t(i + 1));
    if (starts.back() != int32_t(text.size())) starts.push_back(int32_t(text.size()));
    return starts;
}

}  // namespace input_session
