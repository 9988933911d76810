#include "view_program.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "common/encoding.h"
#include "cp1252_utf8.h"
#include "drag_pacing.h"
#include "highlight_setup.h"
#include "kv16/gdi.h"
#include "kv16/kernel.h"
#include "kv16/screen.h"
#include "kv16/user.h"
#include "shown_code.h"
#include "sources/background_turn.h"

namespace {

using kvhost::PropError;
using kvhost::Value;

constexpr int kWheelLines = 3;

bool StartsSearch(ViewerCommand command) {
    for (ViewerCommand search : {kFindNext, kFindPrevious, kRepeatSearch, kRepeatSearchBack, kAnswerPrompt})
        if (command == search) return true;
    return false;
}

// The looks at the file that the timers repeat.
bool LooksAtFile(ViewerCommand command) { return command == kPollFile || command == kWatchFile; }

// Events after which what the status bar shows may have changed.
bool ChangesStatus(const std::string& event) {
    for (const char* name : {"TopIndexChange", "LoadComplete", "SearchComplete", "MouseDown", "MouseUp", "MouseMove",
                             "KeyDown", "KeyUp", "Click", "DblClick"})
        if (event == name) return true;
    return false;
}

}  // namespace

ViewerProgram::ViewerProgram(const ViewOptions& options, Transcript* transcript)
    : options_(options), transcript_(transcript), patterns_(options.pattern), filterFlags_(options.pattern),
      pendingFilter_(options.filter) {}

ViewerProgram::~ViewerProgram() { Stop(); }

bool ViewerProgram::Start(int screenWidth, int screenHeight, std::string* error) {
    kvhost::HostConfig config;
    config.screenWidth = int16_t(screenWidth);
    config.screenHeight = int16_t(screenHeight);
    kvhost::Host& host = kvhost::Host::Instance();
    if (!host.Start(config, error)) return false;
    started_ = true;
    // Smooth glyphs, and others' faces for what the font lacks, unless asked not to.
    smoothBefore_ = GetSmoothText();
    fallbackBefore_ = GetFallbackGlyphs();
    SetSmoothText(options_.crisp ? FALSE16 : TRUE16);
    SetFallbackGlyphs(options_.crisp ? FALSE16 : TRUE16);
    if (transcript_)
        host.SetEventObserver([this](kvhost::Control& c, const std::string& event) {
            transcript_->Line((&c == resultsControl_ ? "results." : "") + EventLine(event));
        });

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
                        [this](const std::string& text) { ShowProgress(text); }, [this] {
                            ShowTitle();
                            MainLoaded();
                        }},
        options_.window);
    if (!err.Ok()) document_->Report(err, "the control's look");
    std::vector<std::string> ruleErrors;
    LoadHighlightRules(options_.highlights, highlightRules_, ruleErrors);
    for (const std::string& e : ruleErrors) Apply(StatusNote::Warn("highlight rule " + e));
    highlighter_ = std::make_unique<Highlighter>(
        *control_, &highlightRules_,
        [this] {
            Highlighter::CurrentPattern current{{}, patterns_.Generation()};
            if (patterns_.Current()) current.patterns.push_back(patterns_.Current());
            return current;
        },
        Highlighter::TextStart{},
        [this] {
            // A window's registered name is the platform's alone: the file is read at the window's offset.
            const Document& d = *document_;
            return d.Windowed() ? Highlighter::ShownFile{d.Path(), int64_t(d.WindowStart()), d.Version(), d.HeldFd()}
                                : Highlighter::ShownFile{"", 0, d.Version(), d.HeldFd()};
        });
    control_->OnEvent([this](kvhost::Control&, const std::string& event) { OnControlEvent(event); });
    if (!status_.Create(form_->Window(), [this](UINT command) { Command(ViewerCommand(command)); }))
        return *error = "cannot create the status bar", false;
    if (!margin_.Create(form_->Window())) return *error = "cannot create the line numbers' margin", false;
    status_.Repeat(kPollFile, kFilePollMs);
    status_.Repeat(kWatchFile, kWatchFileMs);
    if (!overview_.Create(form_->Window(), [this](int64_t line) {
            overviewLine_ = line;
            status_.Post(kOverviewClick);
        }))
        return *error = "cannot create the overview strip", false;
    overview_.AddLines(&markLines_);
    if (options_.follow) Apply(follow_.Start(*document_));
    if (!history_.Load()) std::fprintf(stderr, "kvfd: cannot read the search history\n");
    Layout(screenWidth, screenHeight);
    SetActiveWindow(form_->Window());
    SetFocus(control_->Window());
    UpdateStatus();
    return true;
}

void ViewerProgram::Stop() {
    if (!started_) return;
    started_ = false;
    WriteResultsTranscript();
    results_.Close();
    if (transcript_ && control_ && control_->Alive()) {
        WriteDocumentLines();
        for (const char* name : {"TopLineNumber", "SelStart", "SelLength", "LineNumber"}) {
            Value v;
            const PropError err = control_->Get(name, &v);
            transcript_->Line(err.Ok() ? PropertyLine(name, kvhost::PropType::Int32, v) : ErrorLine(err));
        }
        transcript_->Line("status = " + kvhost::QuoteText(status_.Text()));
    }
    highlighter_.reset();
    resultsHighlighter_.reset();
    overview_.StopScan();
    kvhost::Host::Instance().Stop();
    SetSmoothText(smoothBefore_);
    SetFallbackGlyphs(fallbackBefore_);
    document_.reset();
    form_ = nullptr;
    control_ = nullptr;
}

void ViewerProgram::Open(const std::string& path) {
    const kvfd::sources::ForegroundLoad foreground;  // the encoding check in the background starts after the load
    message_.clear();
    std::string reason;
    // A name that cannot be opened leaves the file shown as it is.
    if (!source_.Open(path, EncodingChoice{options_.encoding, options_.transcodeFrom, options_.showEscapes}, &reason)) {
        Apply(StatusNote::Warn("cannot open '" + path + "': " + reason));
        ShowTitle();
        UpdateStatus();
        return;
    }
    pager_.ForgetMarks();
    wantedView_.reset();
    document_->NoteHit({});
    document_->SetEncoding(source_.CodePage());
    if (follow_.On()) document_->HoldTail(true);  // the tail alone from the first load
    const bool loaded = document_->Load(source_.LoadName());
    // A pipe is followed until it closes.
    if (loaded && source_.FromPipe() && !follow_.On()) follow_.Start(*document_);
    if (loaded && follow_.On()) HoldTail();
    if (loaded && !options_.search.empty()) {
        Apply(patterns_.Begin(*document_, options_.search, SearchDirection::Forward, true));
        options_.search.clear();  // the file's first view only
    }
    UpdateDecorations();
    WatchWorkers();
    if (loaded) Apply(source_.Opened());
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
    if (event == "SearchComplete") {
        patterns_.Completed(*document_);
        if (DialogMissedInWindow()) ContinueDialogSearch();
        else Apply(search_.Completed(*document_));
    }
    if (event == "TopIndexChange") {
        Apply(follow_.TopChanged(*document_));
        // The window follows the view near its edges; the viewer's own moves
        // place it themselves, and a file the control holds whole has none.
        if (!document_->Repositioning()) {
            if (follow_.On() != document_->HoldsTail()) status_.Post(kHoldTail);
            else if (document_->Windowed() && !document_->HoldsTail()) status_.Post(kKeepWindow);
        }
        ShowOverviewView();
    }
    if (event == "TopIndexChange" || event == "LoadComplete") FollowMargin();
    if (event == "MouseUp" && document_->Windowed() && !document_->HoldsTail()) status_.Post(kKeepWindow);
    if (ChangesStatus(event) && !document_->Repositioning()) UpdateStatus();
    if (event == "MouseMove")
        if (const int distance = DragDistanceBeyondEdge(control_->Window())) PaceDragStep(distance);
}

// The Find dialog's Find Next (the control's search, the only one of the
// control's own the viewer does not start on a window) found nothing in the
// window the control holds.
bool ViewerProgram::DialogMissedInWindow() {
    Document& d = *document_;
    return find_.Open() && d.Windowed() && !patterns_.Showing() && d.Number("SelLength") == 0 &&
           !d.Text("FindString").empty();
}

// The rest of the file is searched on the worker, as F3 searches it; a Find
// Next pressed before the answer goes on from that hit, as n n n does.
void ViewerProgram::ContinueDialogSearch() {
    if (patterns_.Running()) {
        afterSearch_.push_back(kFindNext);
        return;
    }
    Apply(patterns_.FindStringPastWindow(*document_));
    document_->NoteHit({});
    WatchWorkers();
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
    e.sideWheel = [this](int clicks) { SideWheel(clicks); };
    e.resized = [this](int w, int h) {
        pendingWidth_ = w;
        pendingHeight_ = h;
        status_.Post(kResize);
    };
    e.dropped = [this](const std::string& path) { Drop(path); };
    e.quit = [this] { RequestQuit(); };
    e.busy = [this] { return WorkersRunning(); };
    e.fileNews = [this] { status_.Post(kWatchFile); };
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
    s.resultsOpen = results_.Open();
    s.resultsFocus = resultsControl_ && GetFocus() == resultsControl_->Window();
    s.filterRunning = results_.Running();
    s.searching = patterns_.Running();
    return s;
}

UINT ViewerProgram::FilterKey(const KeyPress& key) {
    // The help screen takes every key while it is open, but a snapshot's.
    if (help_.Open()) {
        if (keys_.Press(key, State()).post == kSnapshot) {
            status_.Post(kSnapshot);
        } else if (key.down) {
            help_.Key(key.virtualKey);
            helpTookKey_ = TypesText(key.virtualKey, key.ctrl || key.alt);
        }
        return 0;
    }
    const KeyOutcome out = keys_.Press(key, State());
    if (out.now != kCommandNone) Command(out.now);
    if (out.post != kCommandNone) status_.Post(out.post);
    return out.deliver;
}

bool ViewerProgram::FilterText(const std::string& ansi) {
    if (help_.Open() || std::exchange(helpTookKey_, false)) return true;
    const TextOutcome out = keys_.Type(ansi, State());
    switch (out.fate) {
    case TextFate::Platform: return false;
    case TextFate::Prompt:
        prompt_.Type(ansi);
        if (prompt_.Answered()) Command(kAnswerPrompt);
        UpdateStatus();
        return true;
    case TextFate::Command: status_.Post(out.post); return true;
    }
    return false;
}

void ViewerProgram::Wheel(int clicks) {
    const HWND target = resultsControl_ && GetFocus() == resultsControl_->Window() ? resultsControl_->Window()
                                                                                  : control_->Window();
    const WPARAM code = clicks > 0 ? SB_LINEUP : SB_LINEDOWN;
    for (int i = 0; i < kWheelLines * std::abs(clicks); ++i) PostMessage(target, WM_VSCROLL, code, 0);
}

// The horizontal wheel, or Shift with the wheel: positive is to the right.
void ViewerProgram::SideWheel(int clicks) {
    const HWND target = control_->Window();
    const WPARAM code = clicks > 0 ? SB_LINERIGHT : SB_LINELEFT;
    for (int i = 0; i < kWheelLines * std::abs(clicks); ++i) PostMessage(target, WM_HSCROLL, code, 0);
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

void ViewerProgram::WakeOnFileNews(std::function<void()> wake) {
    status_.StopRepeating(kWatchFile);
    document_->WakeOnNews(std::move(wake), kWatchSpacingMs);
}

void ViewerProgram::Drop(const std::string& path) {
    dropped_ = path;
    status_.Post(kOpenDropped);
}

// ---- Commands ----------------------------------------------------------------------

void ViewerProgram::Command(ViewerCommand command) {
    // The file watch's frequent tick costs a poll of its descriptor until it has news.
    if (command == kWatchFile && !document_->Watched()) return;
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
    // A search waits for the one running, so that n n n goes three matches on.
    if (patterns_.Running() && StartsSearch(command)) {
        afterSearch_.push_back(command);
        return;
    }
    const CommandRow* row = RowOf(command);
    if (row && row->clearsMessage) message_.clear();
    const unsigned errorsBefore = errors_;
    const std::optional<Search::Outcome> outcome = Perform(command);
    // The timers' looks at the file mostly find nothing: then nothing changed.
    if (!outcome && LooksAtFile(command)) return;
    if (outcome) Finish(*outcome, errorsBefore);
    // A move before the followed tail (a search's hit, a line) has left it.
    if (follow_.On() && document_->Loaded() && !document_->HoldsTail()) Apply(follow_.Stop("scrolled up"));
    // A count is for the key right after it.
    const bool digit = command >= kCount0 && command <= kCount9;
    if (row && row->help[0] != '\0' && !digit) pager_.TakeCount();
    UpdateDecorations();
    WatchWorkers();
}

// The control repaints a view changed through its properties without a
// message to its window; the overview follows the view and the pattern.
void ViewerProgram::UpdateDecorations() {
    if (highlighter_) highlighter_->Refresh();
    if (resultsHighlighter_) resultsHighlighter_->Refresh();
    const Document& d = *document_;
    const int64_t bytes = d.Windowed() ? int64_t(d.FileSize()) : d.Number("TotalBytes");
    overview_.Watch(d.Loaded() ? d.Path() : "", patterns_.Current(), patterns_.Generation(), bytes, OverviewLines());
    ShowOverviewView();
    overview_.FollowLines();
}

// The overview is of the whole file, once its lines are counted.
int64_t ViewerProgram::OverviewLines() const {
    const Document& d = *document_;
    return d.Loaded() && d.LinesCounted() ? d.FileLines() : 0;
}

void ViewerProgram::ShowOverviewView() {
    overview_.ShowView(document_->TopLine(), document_->VisibleRows(), OverviewLines());
}

void ViewerProgram::WaitForWorkers() const {
    if (patterns_.Running()) patterns_.WaitUntilDone();
    if (overview_.Scan().Running()) overview_.Scan().WaitUntilDone();
}

// The loop looks at a running search until it has answered, and at the
// overview's scan until it has ended; a search asked for meanwhile runs then.
void ViewerProgram::WatchWorkers() {
    // Set once: setting the timer again would put its tick off, and commands
    // that come more often than it (a filter's) would hold it off for ever.
    if (WorkersRunning()) {
        if (!pollingWorkers_) pollingWorkers_ = status_.Repeat(kPollWorkers, kSearchPollMs);
        return;
    }
    if (std::exchange(pollingWorkers_, false)) status_.StopRepeating(kPollWorkers);
    if (afterSearch_.empty()) return;
    const ViewerCommand next = afterSearch_.front();
    afterSearch_.pop_front();
    Command(next);
}

// What the command leaves for the status; none when it changes what the
// status shows only through the control's events (which bring it up to
// date), or not at all.
std::optional<Search::Outcome> ViewerProgram::Perform(ViewerCommand command) {
    Search::Outcome outcome;
    switch (command) {
    case kFind: ShowFindDialog(); break;
    case kFindNext:
        // The control's own search sees only the window it holds.
        if (document_->Windowed() && !document_->Text("FindString").empty())
            outcome.note = patterns_.FindString(*document_, SearchDirection::Forward);
        else
            outcome = search_.Next(*document_, document_->Text("FindString"));
        break;
    case kFindPrevious: outcome.note = patterns_.PreviousFindString(*document_); break;
    case kSearchPrompt:
        history_.Rewind();
        prompt_.Open(PromptKind::Search);
        break;
    case kSearchBackPrompt:
        history_.Rewind();
        prompt_.Open(PromptKind::SearchBackward);
        break;
    case kRepeatSearch: outcome.note = patterns_.Repeat(*document_, false); break;
    case kRepeatSearchBack: outcome.note = patterns_.Repeat(*document_, true); break;
    case kToggleLiteral:
    case kToggleCase:
        if (prompt_.Kind() == PromptKind::Filter) return ToggleFilterRule(command == kToggleLiteral);
        outcome.note = command == kToggleLiteral ? patterns_.ToggleLiteral() : patterns_.ToggleCase();
        break;
    case kCancelSearch:
        patterns_.Cancel();
        afterSearch_.clear();
        return std::nullopt;
    case kOverviewClick:
        document_->ShowLine(std::max<int64_t>(1, overviewLine_ - document_->VisibleRows() / 2));
        break;
    case kPollWorkers: {
        overview_.Repaint();  // what the scan has found so far
        outcome.note = patterns_.Poll(*document_);
        if (!outcome.note.says) return std::nullopt;
        break;
    }
    case kGoToLinePrompt: prompt_.Open(PromptKind::GoToLine); break;
    case kOpenPrompt: prompt_.Open(PromptKind::Open); break;
    case kAnswerPrompt: return AnswerPrompt();
    case kPromptBackspace: prompt_.Backspace(GetACP() == CP_UTF8); break;
    case kCancelPrompt: prompt_.Close(); break;
    case kReload: outcome.note = ReloadSource(); break;
    case kToggleEscapes: outcome.note = ToggleEscapes(); break;
    case kFollow:
        outcome.note = follow_.Toggle(*document_);
        HoldTail();
        break;
    case kWatchFile:
    case kPollFile: {
        const bool news = document_->CheckFile();
        outcome.note = follow_.Look(*document_, GetCapture() == control_->Window());
        if (const std::optional<StatusNote> note = LookAtSource(news)) outcome.note = *note;
        ShowWantedView();
        if (!news && !outcome.note.says) return std::nullopt;
        break;
    }
    case kOpenDropped: Open(dropped_); break;
    case kFilterPrompt:
    case kSwitchView:
    case kJumpToResult:
    case kCancelFilter:
    case kCloseResults:
    case kSplitterUp:
    case kSplitterDown:
    case kPollResults:
        if (!ResultsCommand(command, outcome.note)) return std::nullopt;
        break;
    default: return Navigate(command);
    }
    return outcome;
}

// The navigation of pagers: counts, moves, marks, the search history.
std::optional<Search::Outcome> ViewerProgram::Navigate(ViewerCommand command) {
    Search::Outcome outcome;
    Document& d = *document_;
    switch (command) {
    case kFirstLine: outcome.note = pager_.GoTo(d, 1); break;
    case kLastLine: outcome.note = pager_.GoToEnd(d); break;
    case kPercent: outcome.note = pager_.Percent(d); break;
    case kLineDown: outcome.note = pager_.Lines(d, 1); break;
    case kLineUp: outcome.note = pager_.Lines(d, -1); break;
    case kHalfPageDown: outcome.note = pager_.HalfPage(d, 1); break;
    case kHalfPageUp: outcome.note = pager_.HalfPage(d, -1); break;
    case kSetMarkPrompt: prompt_.Open(PromptKind::SetMark); break;
    case kGoToMarkPrompt: prompt_.Open(PromptKind::GoToMark); break;
    case kPromptOlder: RecallSearch(true); break;
    case kPromptNewer: RecallSearch(false); break;
    case kHelpScreen:
        help_.Show(form_->Window(), TextArea(), uint32_t(d.Number("FillColor")), uint32_t(d.Number("TextColor")));
        break;
    case kToggleLineNumbers:
        margin_.Toggle();
        PlaceWindows();
        break;
    default:
        if (command >= kCount0 && command <= kCount9) {
            pager_.Digit(int(command - kCount0));
            return std::nullopt;
        }
        Act(command);
        return std::nullopt;
    }
    return outcome;
}

// Up and Down in the search question walk the texts searched for before
// (kept in UTF-8): one the code page shown cannot hold is passed over.
void ViewerProgram::RecallSearch(bool older) {
    if (prompt_.Kind() != PromptKind::Search) return;
    while (const std::optional<std::string> text = older ? history_.Older() : history_.Newer())
        if (const std::optional<logscan::PatternSpec> shown = InShownCode({*text}))
            return prompt_.SetAnswer(shown->text);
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
    case PromptKind::Search:
    case PromptKind::SearchBackward:
        history_.Add(PlatformToDesktop(answer));  // kept in UTF-8, whatever the file shown
        if (!history_.Save()) std::fprintf(stderr, "kvfd: cannot write the search history\n");
        return {patterns_.Begin(*document_, answer,
                                kind == PromptKind::Search ? SearchDirection::Forward : SearchDirection::Backward)};
    case PromptKind::Open: Open(PlatformToDesktop(answer)); break;
    case PromptKind::Filter: {
        Search::Outcome outcome;
        outcome.note = StartFilter(answer);
        return outcome;
    }
    case PromptKind::SetMark: return {pager_.SetMark(*document_, answer[0])};
    case PromptKind::GoToMark: return {pager_.GoToMark(*document_, answer[0])};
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

// Every load ends here, a follow mode's many a second too: the caption and
// the desktop's title change only when the name does.
void ViewerProgram::ShowTitle() {
    const std::string name =
        document_->Loaded() ? std::filesystem::path(source_.Label()).filename().string() : "no file";
    if (name == titleShown_) return;
    titleShown_ = name;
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

// ---- Sources other than a plain file ---------------------------------------------

// A spool is shown while it grows: followed, or reloaded with the view kept,
// spaced as follow mode spaces its loads. Once its worker has ended, what
// it wrote last is shown and a pipe is no longer followed.
std::optional<StatusNote> ViewerProgram::LookAtSource(bool news) {
    constexpr int kGrowingLoadSpacing = 3;
    const std::optional<StatusNote> encoding = LookAtEncoding();
    Document& d = *document_;
    if (news && !follow_.On() && source_.Growing() && d.Change() == FileChange::Grown &&
        d.RestedAfterLoad(kGrowingLoadSpacing) && GetCapture() != control_->Window())
        d.Reload(Document::KeepView::Position);
    std::optional<StatusNote> ended = source_.Ended();
    if (!ended) return encoding;
    d.SetEncoding(source_.CodePage());
    if (!follow_.On()) {
        d.Reload(Document::KeepView::Position);
    } else if (d.Reload(Document::KeepView::End) != Document::Reloaded::Failed) {
        follow_.PinnedBy(d);
        if (source_.FromPipe()) {
            follow_.Toggle(d);
            HoldTail();  // the whole spool again, the view kept
        }
    }
    // A converted spool can end in the same look that decided its encoding:
    // the verdict says more than the spool's end.
    return encoding ? encoding : ended;
}

// F5: a file whose name is gone stays shown, as the control still reads it.
StatusNote ViewerProgram::ReloadSource() {
    if (source_.NameGone())
        return StatusNote::Say(std::filesystem::path(source_.Label()).filename().string() +
                               " was deleted; still showing what it held");
    if (document_->Reload(Document::KeepView::Position) == Document::Reloaded::AtEnd) follow_.PinnedBy(*document_);
    return StatusNote::Say("");
}

// Hidden colour sequences come from a spool without them: the control's
// pixels stay its own, and searches and selections agree with what is shown.
StatusNote ViewerProgram::ToggleEscapes() {
    if (!source_.HasEscapes()) return StatusNote::Beep("no colour sequences in this file");
    options_.showEscapes = !options_.showEscapes;
    const int32_t top = document_->Number("TopLineNumber");
    Open(source_.Label());
    document_->ShowLine(top);
    return StatusNote::Say(options_.showEscapes ? "colour sequences shown as they are (E hides them)"
                                                : "colour sequences hidden (E shows them)");
}

std::vector<std::string> ViewerProgram::DocumentLines() const {
    if (!document_->Loaded()) return {};
    std::vector<std::string> lines = source_.TranscriptLines();
    for (std::string& line : document_->DescribeLines()) lines.push_back(std::move(line));
    return lines;
}

void ViewerProgram::WriteDocumentLines() {
    for (const std::string& line : DocumentLines()) transcript_->Line(line);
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
    const int16_t margin = margin_.WidthFor(*document_), textHeight = int16_t(client.bottom - barHeight_);
    const int16_t mainHeight = PlaceResults(client.right, textHeight);
    const int16_t stripLeft = int16_t(std::max(0, client.right - OverviewStrip::kWidth));
    MoveWindow(margin_.Window(), 0, 0, margin, mainHeight, TRUE16);
    MoveWindow(control_->Window(), margin, 0, int16_t(stripLeft - margin), mainHeight, TRUE16);
    MoveWindow(overview_.Window(), stripLeft, 0, int16_t(client.right - stripLeft), mainHeight, TRUE16);
    MoveWindow(status_.Window(), 0, int16_t(client.bottom - barHeight_), client.right, barHeight_, TRUE16);
    ShowStatus();  // the control's new height shows other lines
    help_.Place(TextArea());
    margin_.Follow(*document_);
}

// The margin shows the control's rows; a file with more digits widens it.
void ViewerProgram::FollowMargin() {
    RECT place;
    GetWindowRect(control_->Window(), &place);
    POINT origin{place.left, place.top};
    ScreenToClient(form_->Window(), &origin);
    if (origin.x != margin_.WidthFor(*document_)) status_.Post(kRelayout);
    margin_.Follow(*document_);
}

RECT ViewerProgram::TextArea() const {
    RECT client;
    GetClientRect(form_->Window(), &client);
    client.bottom = int16_t(client.bottom - barHeight_);
    return client;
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
        const PromptKind kind = prompt_.Kind();
        const bool search = kind == PromptKind::Search || kind == PromptKind::SearchBackward;
        f.prompt = kind == PromptKind::Filter ? FilterPromptLine(filterFlags_, prompt_.Answer())
                                              : prompt_.Line(search ? patterns_.ModeText() : "");
        return f;
    }
    f.results = results_.StatusPart();
    const Document& d = *document_;
    f.fileNamed = !d.Path().empty();
    f.loaded = d.Loaded();
    if (f.loaded) {
        f.totalLines = d.FileLines();
        f.totalBytes = int64_t(d.FileSize());
        f.topLine = d.TopLine();
        f.topCounted = f.topLine > 0 || !d.Windowed();
        f.linesCounted = d.LinesCounted();
        f.countedPercent = d.CountedPercent();
        f.visibleRows = d.VisibleRows();
        f.selLength = d.Number("SelLength");
        f.selStart = d.Number("SelStart");
        f.lineNumber = d.Number("LineNumber");
        f.hitStart = d.LastHit().start;
        f.hitLine = d.LastHit().line;
        f.matchCase = d.Number("FindCase") != 0;
        if (d.Windowed()) f.lineNumber = f.hitLine = d.FileLineAt(f.selStart);
    }
    f.following = follow_.On();
    f.change = d.Change();
    f.loadedSize = d.LoadedSize();
    f.sizeNow = d.SizeNow();
    f.message = message_;
    return f;
}
