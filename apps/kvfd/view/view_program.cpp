#include "view_program.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "common/encoding.h"
#include "kv16/commdlg.h"
#include "kv16/kernel.h"
#include "kv16/screen.h"
#include "kv16/user.h"
#include "line_of_offset.h"

namespace {

using kvhost::PropError;
using kvhost::Value;

constexpr int kWheelLines = 3;
constexpr size_t kMaxDialogText = 80;  // longer texts are refused by SearchDialog
constexpr UINT VK_BACKSPACE = VK_BACK;
constexpr UINT kKeyC = 'C', kKeyF = 'F', kKeyG = 'G';
constexpr UINT kKeyF12 = VK_F1 + 11;

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Events after which what the status bar shows may have changed.
bool ChangesStatus(const std::string& event) {
    for (const char* name : {"TopIndexChange", "LoadComplete", "SearchComplete", "MouseDown", "MouseUp", "MouseMove",
                             "KeyDown", "KeyUp", "Click", "DblClick"})
        if (event == name) return true;
    return false;
}

}  // namespace

ViewerProgram::ViewerProgram(const ViewOptions& options, Transcript* transcript)
    : options_(options), transcript_(transcript) {}

ViewerProgram::~ViewerProgram() { Stop(); }

bool ViewerProgram::Start(int screenWidth, int screenHeight, std::string* error) {
    kvhost::HostConfig config;
    config.screenWidth = int16_t(screenWidth);
    config.screenHeight = int16_t(screenHeight);
    kvhost::Host& host = kvhost::Host::Instance();
    if (!host.Start(config, error)) return false;
    started_ = true;
    if (transcript_)
        host.SetEventObserver([this](kvhost::Control&, const std::string& event) { transcript_->Line(EventLine(event)); });

    form_ = host.CreateForm(screenWidth, screenHeight, "kvfd");
    if (!form_) return *error = "cannot create the form", false;
    std::vector<std::pair<std::string, Value>> saved = {{"FontName", Value(options_.fontFace)},
                                                        {"FontSize", Value(int32_t(options_.fontPoints))}};
    for (const auto& [name, value] : ViewerControlLook(options_)) saved.emplace_back(name, Value(int32_t(value)));
    PropError err;
    control_ = form_->CreateControl("Display1", 0, 0, screenWidth, screenHeight, saved, &err);
    if (!control_ || !control_->Window()) return *error = "cannot create the control: " + err.text, false;
    if (!err.Ok()) Report(err, "the control's look");
    control_->OnEvent([this](kvhost::Control&, const std::string& event) {
        if (event == "SearchComplete") RememberFoundLine();
        if (ChangesStatus(event)) UpdateStatus();
    });
    if (!status_.Create(form_->Window(), [this](UINT command) { OnCommand(command); }))
        return *error = "cannot create the status bar", false;
    Layout(screenWidth, screenHeight);
    SetActiveWindow(form_->Window());
    SetFocus(control_->Window());
    UpdateStatus();
    return true;
}

void ViewerProgram::Stop() {
    if (!started_) return;
    started_ = false;
    if (transcript_ && control_ && control_->Alive()) {
        for (const char* name : {"TopLineNumber", "SelStart", "SelLength", "LineNumber"}) {
            Value v;
            const PropError err = control_->Get(name, &v);
            transcript_->Line(err.Ok() ? PropertyLine(name, kvhost::PropType::Int32, v) : ErrorLine(err));
        }
        transcript_->Line("status = " + kvhost::QuoteText(status_.Text()));
    }
    kvhost::Host::Instance().Stop();
    form_ = nullptr;
    control_ = nullptr;
}

void ViewerProgram::Open(const std::string& path) {
    UseEncoding(options_.encoding, path);
    file_ = path;
    foundStart_ = -1;
    const std::string title = "kvfd - " + BaseName(path);
    SetWindowText(form_->Window(), BaseName(path).c_str());
    if (onTitle_) onTitle_(title);
    message_.clear();
    const PropError err = control_->Set("FileName", Value(path));
    if (!err.Ok()) {
        const std::string reason = LastOpenError();
        Report(err, "cannot open '" + path + "'" + (reason.empty() ? "" : " (" + reason + ")"));
    }
    UpdateStatus();
}

void ViewerProgram::Run() {
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

FrontendEvents ViewerProgram::Events() {
    FrontendEvents e;
    e.key = [this](const KeyPress& key) { return FilterKey(key); };
    e.text = [this](const std::string& ansi) { return FilterText(ansi); };
    e.wheel = [this](int clicks) { Wheel(clicks); };
    e.resized = [this](int w, int h) {
        pendingWidth_ = w;
        pendingHeight_ = h;
        status_.Post(kResize);
    };
    e.dropped = [this](const std::string& path) {
        dropped_ = path;
        status_.Post(kOpenDropped);
    };
    e.quit = [this] { RequestQuit(); };
    return e;
}

// ---- Input the program takes for itself -------------------------------------

UINT ViewerProgram::FilterKey(const KeyPress& key) {
    // F12 works over the Find dialog too: its loop dispatches the command.
    if (key.virtualKey == kKeyF12 && !key.ctrl && !key.alt && !options_.snapshot.empty()) {
        if (key.down) status_.Post(kSnapshot);
        return 0;
    }
    if (findOpen_) return key.virtualKey;  // the dialog has the keyboard
    if (prompting_) return PromptKey(key);
    const UINT vk = key.virtualKey;
    const bool plain = !key.ctrl && !key.alt;
    Command command{};
    if (key.ctrl && vk == kKeyC) return VK_INSERT;  // Ctrl+Insert copies the selection
    if (key.ctrl && vk == kKeyF) command = kFind;
    else if (plain && vk == VK_F3) command = kFindNext;
    else if (key.ctrl && vk == kKeyG) command = kGoToLine;
    else if (plain && vk == VK_F5) command = kReload;
    else if (plain && vk == VK_ESCAPE) command = kQuit;
    else return vk;
    if (key.down) status_.Post(command);
    return 0;
}

// While the status bar asks for a line number every key belongs to it.
UINT ViewerProgram::PromptKey(const KeyPress& key) {
    if (!key.down) return 0;
    if (key.virtualKey == VK_RETURN) {
        prompting_ = false;
        GoToLine();
    } else if (key.virtualKey == VK_ESCAPE) {
        prompting_ = false;
        UpdateStatus();
    } else if (key.virtualKey == VK_BACKSPACE && !promptDigits_.empty()) {
        promptDigits_.pop_back();
        UpdateStatus();
    }
    return 0;
}

bool ViewerProgram::FilterText(const std::string& ansi) {
    if (findOpen_ || !prompting_) return false;
    for (char c : ansi)
        if (c >= '0' && c <= '9' && promptDigits_.size() < 10) promptDigits_.push_back(c);
    UpdateStatus();
    return true;
}

void ViewerProgram::Wheel(int clicks) {
    const HWND target = control_->Window();
    const WPARAM code = clicks > 0 ? SB_LINEUP : SB_LINEDOWN;
    for (int i = 0; i < kWheelLines * std::abs(clicks); ++i) PostMessage(target, WM_VSCROLL, code, 0);
}

void ViewerProgram::RequestQuit() {
    if (!findOpen_) {
        status_.Post(kQuit);
        return;
    }
    // The dialog's loop holds the program until the dialog closes.
    quitAfterFind_ = true;
    if (const HWND dialog = FindDialogWindow())
        PostMessage(dialog, WM_COMMAND, IDCANCEL, LPARAM(MAKELONG(FindDialogItem(IDC_FIND_CANCEL), BN_CLICKED)));
}

// ---- Commands, run from the message loop -----------------------------------

void ViewerProgram::OnCommand(UINT command) {
    switch (command) {
    case kFind: ShowFindDialog(); break;
    case kFindNext: FindNext(); break;
    case kReload:
        if (!file_.empty()) Open(file_);
        break;
    case kOpenDropped: Open(dropped_); break;
    case kResize: Layout(pendingWidth_, pendingHeight_); break;
    case kGoToLine:
        prompting_ = true;
        promptDigits_.clear();
        UpdateStatus();
        break;
    case kSnapshot: WriteNumberedSnapshot(); break;
    case kPlaceFind: PlaceFindDialog(); break;
    case kQuit: PostQuitMessage(0); break;
    default: break;
    }
}

void ViewerProgram::ShowFindDialog() {
    std::string text = Text("FindString");
    if (text.size() > kMaxDialogText) text.clear();
    findOpen_ = true;
    message_.clear();
    // The dialog's own loop runs this once the dialog is there.
    placeTries_ = 0;
    status_.Post(kPlaceFind);
    // Returns when the dialog closes; its loop dispatches everything meanwhile.
    Report(control_->Set("SearchDialog", Value(text)), "Find");
    findOpen_ = false;
    // The dialog took the focus from the control; the keys belong to it again.
    if (control_->Alive() && control_->Window()) SetFocus(control_->Window());
    UpdateStatus();
    if (quitAfterFind_) PostQuitMessage(0);
}

// The search shows its hit in the middle rows, so the dialog goes to the
// top right corner of the control, left of its scroll bar.
void ViewerProgram::PlaceFindDialog() {
    constexpr int kMaxTries = 8;
    constexpr int16_t kMargin = 8, kScrollBarWidth = 17;
    const HWND dialog = FindDialogWindow();
    if (!dialog) {
        if (findOpen_ && ++placeTries_ < kMaxTries) status_.Post(kPlaceFind);
        return;
    }
    RECT box, view;
    GetWindowRect(dialog, &box);
    GetWindowRect(control_->Window(), &view);
    const int16_t x = int16_t(std::max<int>(view.left, view.right - kScrollBarWidth - kMargin - (box.right - box.left)));
    SetWindowPos(dialog, 0, x, int16_t(view.top + kMargin), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ViewerProgram::FindNext() {
    const std::string text = Text("FindString");
    if (text.empty()) return ShowFindDialog();
    if (Number("SelLength") != 0) Report(control_->Set("SelStart", Value(Number("SelStart") + 1)), "F3");
    if (!Report(control_->Set("FindString", Value(text)), "F3")) return;
    message_ = Number("SelLength") == 0 ? "\"" + text + "\" not found" : "";
    UpdateStatus();
}

void ViewerProgram::GoToLine() {
    if (promptDigits_.empty()) return UpdateStatus();
    const int32_t line = int32_t(std::min(std::stoll(promptDigits_), 0x7FFFFFFFLL));
    message_.clear();
    Report(control_->Set("TopLineNumber", Value(line)), "line " + promptDigits_);
    UpdateStatus();
}

// The screen as it is now, next to the exit snapshot: F12 writes
// shot-1.png, shot-2.png, ... for --snapshot shot.png.
void ViewerProgram::WriteNumberedSnapshot() {
    const std::filesystem::path exitPath(options_.snapshot);
    std::filesystem::path path = exitPath;
    path.replace_filename(exitPath.stem().string() + "-" + std::to_string(++snapshotsTaken_) + ".png");
    const ScreenView screen = GetScreen();
    const RECT all{0, 0, int16_t(screen.width), int16_t(screen.height)};
    std::string error;
    if (!WriteScreenPng(path.string(), all, &error)) {
        message_ = "cannot write '" + path.string() + "': " + error;
        std::fprintf(stderr, "kvfd: %s\n", message_.c_str());
        UpdateStatus();
    } else if (transcript_) {
        transcript_->Line("snapshot " + path.string());
    }
}

// The form covers the screen; the control fills it above the status bar.
void ViewerProgram::Layout(int screenWidth, int screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0) return;
    InitDesktop(int16_t(screenWidth), int16_t(screenHeight));
    MoveWindow(form_->Window(), 0, 0, int16_t(screenWidth), int16_t(screenHeight), TRUE16);
    RECT client;
    GetClientRect(form_->Window(), &client);
    const int16_t barHeight = std::min(status_.Height(), client.bottom);
    MoveWindow(control_->Window(), 0, 0, client.right, int16_t(client.bottom - barHeight), TRUE16);
    MoveWindow(status_.Window(), 0, int16_t(client.bottom - barHeight), client.right, barHeight, TRUE16);
    UpdateStatus();
}

// ---- The status bar ------------------------------------------------------------

void ViewerProgram::UpdateStatus() {
    std::string text;
    if (prompting_) {
        text = "Go to line: " + promptDigits_ + "_   (Enter: go, Escape: cancel)";
    } else if (file_.empty()) {
        text = "No file: drop one on the window";
    } else if (Number("TotalBytes") == 0 && Text("FileName").empty()) {
        text = "No file";
    } else {
        text = "Top line " + std::to_string(Number("TopLineNumber")) + " of " + std::to_string(Number("TotalLines")) +
               " | " + std::to_string(Number("TotalBytes")) + " bytes" + SelectionStatus();
    }
    if (!message_.empty() && !prompting_) text += " | " + message_;
    status_.SetText(text);
}

std::string ViewerProgram::SelectionStatus() {
    const int32_t length = Number("SelLength");
    if (length == 0) return "";
    const int32_t start = Number("SelStart");
    // A mouse selection sets LineNumber to its first line, a search to where it began.
    const int32_t line = start == foundStart_ && foundLine_ > 0 ? foundLine_ : Number("LineNumber");
    return " | Selection: line " + std::to_string(line) + ", " + std::to_string(length) + " bytes";
}

void ViewerProgram::RememberFoundLine() {
    foundStart_ = -1;
    foundLine_ = 0;
    if (Number("SelLength") == 0) return;
    foundStart_ = Number("SelStart");
    foundLine_ = LineOfOffset(file_, foundStart_);
}

int32_t ViewerProgram::Number(const char* property) {
    Value v;
    return control_ && control_->Get(property, &v).Ok() ? v.number : 0;
}

std::string ViewerProgram::Text(const char* property) {
    Value v;
    return control_ && control_->Get(property, &v).Ok() ? v.text : std::string();
}

// False after an error, which goes to the status bar, stderr and the transcript.
bool ViewerProgram::Report(const PropError& error, const std::string& what) {
    if (error.Ok()) return true;
    message_ = what + ": " + error.text + " (" + std::to_string(error.number) + ")";
    std::fprintf(stderr, "kvfd: %s\n", message_.c_str());
    if (transcript_) transcript_->Line(ErrorLine(error));
    return false;
}
