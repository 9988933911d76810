#include "view_program.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "common/encoding.h"
#include "kv16/commdlg.h"
#include "kv16/gdi.h"
#include "kv16/kernel.h"
#include "kv16/screen.h"
#include "cp1252_utf8.h"
#include "drag_pacing.h"
#include "kv16/user.h"
#include "pager_keys.h"
#include "view_rows.h"

namespace {

using kvhost::PropError;
using kvhost::Value;

constexpr int kWheelLines = 3;
constexpr UINT VK_BACKSPACE = VK_BACK;
constexpr UINT kKeyC = 'C', kKeyF = 'F', kKeyG = 'G', kKeyO = 'O';
constexpr UINT kKeyF12 = VK_F1 + 11;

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
    // The form fills the screen: maximised, its caption does not move it.
    const HWND formWindow = form_->Window();
    SetWindowLong(formWindow, GWL_STYLE, LONG(DWORD(GetWindowLong(formWindow, GWL_STYLE)) | WS_MAXIMIZE));
    std::vector<std::pair<std::string, Value>> saved = {{"FontName", Value(options_.fontFace)},
                                                        {"FontSize", Value(int32_t(options_.fontPoints))}};
    for (const auto& [name, value] : ViewerControlLook(options_)) saved.emplace_back(name, Value(int32_t(value)));
    PropError err;
    control_ = form_->CreateControl("Display1", 0, 0, screenWidth, screenHeight, saved, &err);
    if (!control_ || !control_->Window()) return *error = "cannot create the control: " + err.text, false;
    if (!err.Ok()) Report(err, "the control's look");
    control_->OnEvent([this](kvhost::Control&, const std::string& event) {
        if (event == "SearchComplete") OnSearchComplete();
        if (event == "TopIndexChange") OnTopChanged();
        if (ChangesStatus(event) && !watch_.repositioning) UpdateStatus();
        if (event == "MouseMove")
            if (const int distance = DragDistanceBeyondEdge(control_->Window())) PaceDragStep(distance);
    });
    if (!status_.Create(form_->Window(), [this](UINT command) { OnCommand(command); }))
        return *error = "cannot create the status bar", false;
    status_.Repeat(kPollFile, kFilePollMs);
    if (options_.follow) StartFollowing();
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
    file_ = path;
    foundStart_ = -1;
    message_.clear();
    if (LoadFile(path) && watch_.following) PinToEnd();
    UpdateStatus();
}

void ViewerProgram::Run() {
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// A mouse move beyond the edge of the captured control has scrolled it a
// line: the next one waits for the pace of that distance, with the status
// bar brought up to date first (its paint would wait behind the moves). The
// release of the button ends the wait, and the control then stops.
void ViewerProgram::PaceDragStep(int distance) {
    if (!dragWait_) return;
    UpdateWindow(status_.Window());
    const DWORD due = lastDragStep_ + DragStepInterval(distance, frameMs_);
    for (;;) {
        const int32_t left = int32_t(due - GetTickCount());
        MSG up;
        if (left <= 0 || PeekMessage(&up, 0, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE)) break;
        dragWait_(uint32_t(left));
    }
    lastDragStep_ = GetTickCount();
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
    if (findOpen_) {
        // Escape closes the dialog also while the control has the keyboard.
        if (key.virtualKey != VK_ESCAPE || key.ctrl || key.alt || GetFocus() != control_->Window()) return key.virtualKey;
        if (key.down) CloseFindDialog();
        return 0;
    }
    if (prompt_.Active()) return PromptKey(key);
    NoteEndKey(key);
    const UINT vk = key.virtualKey;
    const bool plain = !key.ctrl && !key.alt;
    ViewerCommand command{};
    if (key.ctrl && vk == kKeyC) return VK_INSERT;  // Ctrl+Insert copies the selection
    if (key.ctrl && vk == kKeyF) command = kFind;
    else if (plain && vk == VK_F3) command = key.shift ? kFindPrevious : kFindNext;
    else if (key.ctrl && vk == kKeyG) command = kGoToLinePrompt;
    else if (key.ctrl && vk == kKeyO) command = kOpenPrompt;
    else if (plain && vk == VK_F5) command = kReload;
    else if (plain && vk == VK_ESCAPE) command = kQuit;
    else return vk;
    if (key.down) status_.Post(command);
    return 0;
}

// While the status bar asks a question every key belongs to it.
UINT ViewerProgram::PromptKey(const KeyPress& key) {
    if (!key.down) return 0;
    if (key.virtualKey == VK_RETURN) {
        AnswerPrompt();
    } else if (key.virtualKey == VK_ESCAPE) {
        prompt_.Close();
        UpdateStatus();
    } else if (key.virtualKey == VK_BACKSPACE) {
        prompt_.Backspace(GetACP() == CP_UTF8);
        UpdateStatus();
    }
    return 0;
}

// Typed text goes to an open prompt; a pager key is taken by its character.
bool ViewerProgram::FilterText(const std::string& ansi) {
    if (findOpen_) return false;
    if (prompt_.Active()) {
        prompt_.Type(ansi);
        UpdateStatus();
        return true;
    }
    const ViewerCommand command = ansi.size() == 1 ? PagerCommand(ansi[0]) : kCommandNone;
    if (command == kCommandNone) return false;
    status_.Post(command);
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
    CloseFindDialog();
}

// As its Cancel button does.
void ViewerProgram::CloseFindDialog() {
    if (const HWND dialog = FindDialogWindow())
        PostMessage(dialog, WM_COMMAND, IDCANCEL, LPARAM(MAKELONG(FindDialogItem(IDC_FIND_CANCEL), BN_CLICKED)));
}

// ---- Commands, run from the message loop -----------------------------------

void ViewerProgram::OnCommand(UINT command) {
    switch (command) {
    case kFind: ShowFindDialog(); break;
    case kFindNext: FindNext(Text("FindString")); break;
    case kFindPrevious: FindPrevious(); break;
    case kSearchPrompt: OpenPrompt(PromptKind::Search); break;
    case kGoToLinePrompt: OpenPrompt(PromptKind::GoToLine); break;
    case kOpenPrompt: OpenPrompt(PromptKind::Open); break;
    case kFirstLine: ShowLine(1); break;
    case kLastLine: ShowLine(int64_t(Number("TotalLines")) + 1); break;
    case kPageDown: PostMessage(control_->Window(), WM_VSCROLL, SB_PAGEDOWN, 0); break;
    case kPageUp: PostMessage(control_->Window(), WM_VSCROLL, SB_PAGEUP, 0); break;
    case kReload:
        if (!file_.empty()) Reload(KeepView::Position);
        break;
    case kOpenDropped: Open(dropped_); break;
    case kResize:
        Layout(pendingWidth_, pendingHeight_);
        if (watch_.following) PinToEnd();
        break;
    case kRelayout:
        PlaceWindows();
        if (watch_.following) PinToEnd();
        break;
    case kSnapshot: WriteNumberedSnapshot(); break;
    case kPlaceFind: PlaceFindDialog(); break;
    case kPollFile: PollFile(); break;
    case kFollow: ToggleFollow(); break;
    case kQuit: PostQuitMessage(0); break;
    default: break;
    }
}

void ViewerProgram::OpenPrompt(PromptKind kind) {
    prompt_.Open(kind);
    UpdateStatus();
}

void ViewerProgram::AnswerPrompt() {
    const PromptKind kind = prompt_.Kind();
    const std::string answer = prompt_.Answer();
    prompt_.Close();
    message_.clear();
    if (answer.empty()) return UpdateStatus();
    switch (kind) {
    case PromptKind::GoToLine: ShowLine(std::stoll(answer)); break;
    case PromptKind::Search: FindNext(answer); break;
    case PromptKind::Open: Open(PlatformToDesktop(answer)); break;
    case PromptKind::None: break;
    }
    UpdateStatus();
}

void ViewerProgram::ShowFindDialog() {
    std::string text = Text("FindString");
    if (text.size() > kMaxSearchText) text.clear();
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

// Lines from 1; past the end is the last page, as in pagers. A search then
// starts there (TopByteOffset moves the selection to the line's start), and
// after the end of the file it starts at the end.
void ViewerProgram::ShowLine(int64_t line) {
    const int32_t total = Number("TotalLines");
    if (!loaded_ || total <= 0) return;
    message_.clear();
    if (line > total) {
        if (Set("TopByteOffset", Number("TotalBytes"), "Go to the end")) Set("TopLineNumber", LastPageTop(), "Go to the end");
    } else {
        const int32_t first = int32_t(std::max<int64_t>(line, 1));
        if (Set("TopLineNumber", first, "Go to line " + std::to_string(first)))
            Set("TopByteOffset", Number("TopByteOffset"), "Go to line " + std::to_string(first));
    }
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
    PlaceWindows();
}

// The status bar takes the rows its text needs; the control the rest.
void ViewerProgram::PlaceWindows() {
    RECT client;
    GetClientRect(form_->Window(), &client);
    ShowStatus();
    barHeight_ = std::min(status_.HeightFor(client.right), client.bottom);
    MoveWindow(control_->Window(), 0, 0, client.right, int16_t(client.bottom - barHeight_), TRUE16);
    MoveWindow(status_.Window(), 0, int16_t(client.bottom - barHeight_), client.right, barHeight_, TRUE16);
    ShowStatus();  // the control's new height shows other lines
}

// ---- The status bar ------------------------------------------------------------

void ViewerProgram::UpdateStatus() {
    if (!ShowStatus()) return;
    RECT client;
    GetClientRect(form_->Window(), &client);
    // Windows move from the loop, not from inside the event that changed the text.
    if (status_.HeightFor(client.right) != barHeight_) status_.Post(kRelayout);
}

bool ViewerProgram::ShowStatus() {
    const std::string text = StatusLine();
    if (text == status_.Text()) return false;
    status_.SetText(text);
    if (transcript_) transcript_->Line("status = " + kvhost::QuoteText(text));
    return true;
}

std::string ViewerProgram::StatusLine() {
    if (prompt_.Active()) return prompt_.Line();
    std::string text = loaded_ ? ViewStatus() : file_.empty() ? "No file: drop one on the window or press Ctrl+O" : "No file";
    text += FileStatus();
    if (!message_.empty()) text += " | " + message_;
    return text;
}

// The lines in view, how far through the file they reach, the size and the selection.
std::string ViewerProgram::ViewStatus() {
    const int32_t total = Number("TotalLines");
    const int32_t bytes = Number("TotalBytes");
    if (total <= 0) return "Empty file";
    const int32_t top = std::max<int32_t>(Number("TopLineNumber"), 1);
    const int32_t last = int32_t(std::clamp<int64_t>(int64_t(top) + VisibleRows() - 1, top, total));
    const int64_t percent = int64_t(last) * 100 / total;
    return "Lines " + std::to_string(top) + "-" + std::to_string(last) + " of " + std::to_string(total) + " (" +
           std::to_string(percent) + "%) | " + std::to_string(bytes) + " bytes" + SelectionStatus();
}

std::string ViewerProgram::SelectionStatus() {
    const int32_t length = Number("SelLength");
    if (length == 0) return "";
    const int32_t start = Number("SelStart");
    // A mouse selection sets LineNumber to its first line, a search to where it began.
    const int32_t line = start == foundStart_ && foundLine_ > 0 ? foundLine_ : Number("LineNumber");
    return " | Selection: line " + std::to_string(line) + ", " + std::to_string(length) + " bytes";
}

int32_t ViewerProgram::VisibleRows() {
    return ::VisibleRows(control_->Window(), ControlFrame{Number("BevelSize"), Number("BorderStyle")});
}

// The top line that shows the last line on the last whole row.
int32_t ViewerProgram::LastPageTop() {
    return std::max<int32_t>(1, Number("TotalLines") - std::max<int32_t>(VisibleRows(), 1) + 1);
}

int32_t ViewerProgram::Number(const char* property) {
    Value v;
    return control_ && control_->Get(property, &v).Ok() ? v.number : 0;
}

std::string ViewerProgram::Text(const char* property) {
    Value v;
    return control_ && control_->Get(property, &v).Ok() ? v.text : std::string();
}

bool ViewerProgram::Set(const char* property, const Value& value, const std::string& what) {
    return Report(control_->Set(property, value), what);
}

// False after an error, which goes to the status bar, stderr and the transcript.
bool ViewerProgram::Report(const PropError& error, const std::string& what) {
    if (error.Ok()) return true;
    message_ = what + ": " + error.text + " (" + std::to_string(error.number) + ")";
    std::fprintf(stderr, "kvfd: %s\n", message_.c_str());
    if (transcript_) transcript_->Line(ErrorLine(error));
    return false;
}
