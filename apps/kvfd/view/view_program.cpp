#include "view_program.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "common/encoding.h"
#include "cp1252_utf8.h"
#include "drag_pacing.h"
#include "kv16/gdi.h"
#include "kv16/kernel.h"
#include "kv16/screen.h"
#include "kv16/user.h"

namespace {

using kvhost::PropError;
using kvhost::Value;

constexpr int kWheelLines = 3;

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
    document_ = std::make_unique<Document>(
        control_, options_.encoding,
        Document::Sinks{[this](const PropError& e, const std::string& message) { ReportError(e, message); },
                        [this](const std::string& text) { ShowProgress(text); }, [this] { ShowTitle(); }},
        Document::WindowSizes{options_.windowBytes, options_.tailBytes});
    if (!err.Ok()) document_->Report(err, "the control's look");
    control_->OnEvent([this](kvhost::Control&, const std::string& event) { OnControlEvent(event); });
    if (!status_.Create(form_->Window(), [this](UINT command) { Command(ViewerCommand(command)); }))
        return *error = "cannot create the status bar", false;
    status_.Repeat(kPollFile, kFilePollMs);
    status_.Repeat(kWatchFile, kWatchFileMs);
    if (options_.follow) Apply(follow_.Start(*document_));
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
        for (const std::string& line : document_->DescribeLines()) transcript_->Line(line);
    }
    kvhost::Host::Instance().Stop();
    document_.reset();
    form_ = nullptr;
    control_ = nullptr;
}

void ViewerProgram::Open(const std::string& path) {
    message_.clear();
    document_->NoteHit({});
    if (follow_.On()) document_->HoldTail(true);  // the tail alone from the first load
    const bool loaded = document_->Load(path);
    if (loaded && follow_.On()) HoldTail();
    UpdateStatus();
}

void ViewerProgram::Run() {
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void ViewerProgram::OnControlEvent(const std::string& event) {
    if (event == "SearchComplete") Apply(search_.Completed(*document_));
    if (event == "TopIndexChange") {
        Apply(follow_.TopChanged(*document_));
        if (!document_->Repositioning()) status_.Post(follow_.On() == document_->HoldsTail() ? kKeepWindow : kHoldTail);
    }
    if (event == "MouseUp") status_.Post(kKeepWindow);
    if (ChangesStatus(event) && !document_->Repositioning()) UpdateStatus();
    if (event == "MouseMove")
        if (const int distance = DragDistanceBeyondEdge(control_->Window())) PaceDragStep(distance);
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
    e.dropped = [this](const std::string& path) { Drop(path); };
    e.quit = [this] { RequestQuit(); };
    return e;
}

// ---- Input, through the command table ------------------------------------------

ViewerState ViewerProgram::State() const {
    ViewerState s;
    s.asking = prompt_.Active();
    s.finding = find_.Open();
    s.snapshotPath = !options_.snapshot.empty();
    s.controlFocus = GetFocus() == control_->Window();
    s.following = follow_.On();
    s.fileName = !document_->Path().empty();
    s.lines = document_->Loaded() && document_->Number("TotalLines") > 0;
    return s;
}

UINT ViewerProgram::FilterKey(const KeyPress& key) {
    const KeyOutcome out = keys_.Press(key, State());
    if (out.now != kCommandNone) Command(out.now);
    if (out.post != kCommandNone) status_.Post(out.post);
    return out.deliver;
}

bool ViewerProgram::FilterText(const std::string& ansi) {
    const TextOutcome out = keys_.Type(ansi, State());
    switch (out.fate) {
    case TextFate::Platform: return false;
    case TextFate::Prompt:
        prompt_.Type(ansi);
        UpdateStatus();
        return true;
    case TextFate::Command: status_.Post(out.post); return true;
    }
    return false;
}

void ViewerProgram::Wheel(int clicks) {
    const HWND target = control_->Window();
    const WPARAM code = clicks > 0 ? SB_LINEUP : SB_LINEDOWN;
    for (int i = 0; i < kWheelLines * std::abs(clicks); ++i) PostMessage(target, WM_VSCROLL, code, 0);
}

// The dialog's loop holds the program until the dialog closes: it is closed,
// and the quit comes after it.
void ViewerProgram::RequestQuit() {
    if (!find_.Open()) {
        status_.Post(kQuit);
        return;
    }
    afterFind_ = kQuit;
    find_.Close();
}

void ViewerProgram::Drop(const std::string& path) {
    dropped_ = path;
    status_.Post(kOpenDropped);
}

// ---- Commands ----------------------------------------------------------------------

void ViewerProgram::Command(ViewerCommand command) {
    const ViewerState state = State();
    if (!MayRun(command, state)) {
        // A file dropped while the Find dialog is open would load inside the
        // dialog's SearchDialog set: the dialog closes, and the file opens after.
        if (command == kOpenDropped && state.finding && afterFind_ != kQuit) {
            afterFind_ = kOpenDropped;
            find_.Close();
        }
        return;
    }
    const CommandRow* row = RowOf(command);
    if (row && row->clearsMessage) message_.clear();
    const unsigned errorsBefore = errors_;
    if (const std::optional<Search::Outcome> outcome = Perform(command)) Finish(*outcome, errorsBefore);
}

// What the command leaves for the status; none when it changes what the
// status shows only through the control's events (which bring it up to
// date), or not at all.
std::optional<Search::Outcome> ViewerProgram::Perform(ViewerCommand command) {
    Search::Outcome outcome;
    switch (command) {
    case kFind: ShowFindDialog(); break;
    case kFindNext: outcome = search_.Next(*document_, document_->Text("FindString")); break;
    case kFindPrevious: outcome = search_.Previous(*document_); break;
    case kSearchPrompt: prompt_.Open(PromptKind::Search); break;
    case kGoToLinePrompt: prompt_.Open(PromptKind::GoToLine); break;
    case kOpenPrompt: prompt_.Open(PromptKind::Open); break;
    case kAnswerPrompt: return AnswerPrompt();
    case kPromptBackspace: prompt_.Backspace(GetACP() == CP_UTF8); break;
    case kCancelPrompt: prompt_.Close(); break;
    case kFirstLine: document_->ShowLine(1); break;
    case kLastLine: document_->ShowEnd(); break;
    case kReload:
        if (document_->Reload(Document::KeepView::Position) == Document::Reloaded::AtEnd) follow_.PinnedBy(*document_);
        outcome.note = StatusNote::Say("");
        break;
    case kFollow:
        outcome.note = follow_.Toggle(*document_);
        HoldTail();
        break;
    case kWatchFile:
    case kPollFile: {
        if (command == kWatchFile && !document_->Watched()) return std::nullopt;
        const bool news = document_->CheckFile();
        outcome.note = follow_.Look(*document_, GetCapture() == control_->Window());
        if (!news && !outcome.note.says) return std::nullopt;
        break;
    }
    case kOpenDropped: Open(dropped_); break;
    default: Act(command); return std::nullopt;
    }
    return outcome;
}

// The commands that leave nothing for the status (a new layout shows it itself).
void ViewerProgram::Act(ViewerCommand command) {
    switch (command) {
    case kPageDown: PostMessage(control_->Window(), WM_VSCROLL, SB_PAGEDOWN, 0); break;
    case kPageUp: PostMessage(control_->Window(), WM_VSCROLL, SB_PAGEUP, 0); break;
    case kResize:
        Layout(pendingWidth_, pendingHeight_);
        if (follow_.On()) follow_.PinToEnd(*document_);
        break;
    case kRelayout:
        PlaceWindows();
        if (follow_.On()) follow_.PinToEnd(*document_);
        break;
    case kSnapshot: WriteNumberedSnapshot(); break;
    case kKeepWindow:
        if (GetCapture() != control_->Window()) document_->KeepWindowAroundView();
        break;
    case kHoldTail: HoldTail(); break;
    case kPlaceFind: find_.Place(*document_, [this] { status_.Post(kPlaceFind); }); break;
    case kCloseFind: find_.Close(); break;
    case kQuit: PostQuitMessage(0); break;
    default: break;
    }
}

// The error of an action is what it leaves, not the note it would have given.
void ViewerProgram::Finish(Search::Outcome outcome, unsigned errorsBefore) {
    if (errors_ != errorsBefore) outcome.note.says = false;
    Apply(outcome);
}

void ViewerProgram::Apply(const Search::Outcome& outcome) {
    Apply(outcome.note);
    UpdateStatus();
    if (outcome.then != kCommandNone) Command(outcome.then);
}

void ViewerProgram::Apply(const StatusNote& note) {
    if (note.says) message_ = note.text;
    if (note.warn) std::fprintf(stderr, "kvfd: %s\n", note.text.c_str());
    if (note.beep) MessageBeep(UINT(-1));
    if (note.beep || note.warn) UpdateStatus();
}

Search::Outcome ViewerProgram::AnswerPrompt() {
    const PromptKind kind = prompt_.Kind();
    const std::string answer = prompt_.Answer();
    prompt_.Close();
    if (answer.empty()) return {};
    switch (kind) {
    case PromptKind::GoToLine: return {document_->ShowLine(std::stoll(answer))};
    case PromptKind::Search: return search_.Next(*document_, answer);
    case PromptKind::Open: Open(PlatformToDesktop(answer)); break;
    case PromptKind::None: break;
    }
    return {};
}

// While following, the control holds the file's tail alone; the whole file
// comes back when follow mode ends.
void ViewerProgram::HoldTail() {
    document_->HoldTail(follow_.On());
    if (follow_.On()) follow_.PinToEnd(*document_);
}

void ViewerProgram::ShowFindDialog() {
    find_.Show(*document_, [this] { status_.Post(kPlaceFind); });
    UpdateStatus();
    const ViewerCommand after = std::exchange(afterFind_, kCommandNone);
    if (after == kQuit) PostQuitMessage(0);
    else if (after != kCommandNone) Command(after);
}

// Called between the load's reads: only the status bar is painted and the
// front end shows the screen; nothing reaches the control.
void ViewerProgram::ShowProgress(const std::string& text) {
    status_.SetText(text);
    if (transcript_) transcript_->Line("status = " + kvhost::QuoteText(text));
    UpdateWindow(status_.Window());
    if (onBusy_) onBusy_();
}

void ViewerProgram::ShowTitle() {
    const std::string name =
        document_->Loaded() ? std::filesystem::path(document_->Path()).filename().string() : "no file";
    SetWindowText(form_->Window(), name.c_str());
    if (onTitle_) onTitle_("kvfd - " + name);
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

// False after an error, which goes to the status bar, stderr and the transcript.
void ViewerProgram::ReportError(const PropError& error, const std::string& message) {
    ++errors_;
    message_ = message;
    std::fprintf(stderr, "kvfd: %s\n", message_.c_str());
    if (transcript_) transcript_->Line(ErrorLine(error));
}

// ---- Layout and the status bar ---------------------------------------------------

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

void ViewerProgram::UpdateStatus() {
    if (!ShowStatus()) return;
    RECT client;
    GetClientRect(form_->Window(), &client);
    // Windows move from the loop, not from inside the event that changed the text.
    if (status_.HeightFor(client.right) != barHeight_) status_.Post(kRelayout);
}

bool ViewerProgram::ShowStatus() {
    const std::string text = StatusLine(Facts());
    if (text == status_.Text()) return false;
    status_.SetText(text);
    if (transcript_) transcript_->Line("status = " + kvhost::QuoteText(text));
    return true;
}

StatusFacts ViewerProgram::Facts() const {
    StatusFacts f;
    if (prompt_.Active()) {
        f.prompt = prompt_.Line();
        return f;
    }
    const Document& d = *document_;
    f.fileNamed = !d.Path().empty();
    f.loaded = d.Loaded();
    if (f.loaded) {
        f.totalLines = d.FileLines();
        f.totalBytes = int64_t(d.FileSize());
        f.topLine = d.Windowed() ? d.FileLineAt(d.Number("TopByteOffset")) : d.Number("TopLineNumber");
        f.topCounted = f.topLine > 0 || !d.Windowed();
        f.linesCounted = d.LinesCounted();
        f.countedPercent = d.CountedPercent();
        f.visibleRows = d.VisibleRows();
        f.selLength = d.Number("SelLength");
        f.selStart = d.Number("SelStart");
        f.lineNumber = d.Number("LineNumber");
        f.hitStart = d.LastHit().start;
        f.hitLine = d.LastHit().line;
        if (d.Windowed()) f.lineNumber = f.hitLine = d.FileLineAt(f.selStart);
    }
    f.following = follow_.On();
    f.change = d.Change();
    f.loadedSize = d.LoadedSize();
    f.sizeNow = d.SizeNow();
    f.message = message_;
    return f;
}
