// The program's part of the results view (filter): its control below the
// main one with the splitter between, its commands, its timer, and its lines
// in the transcript.
#include <algorithm>

#include "kv16/gdi.h"
#include "kv16/user.h"
#include "results_rows.h"
#include "shown_code.h"
#include "view_program.h"

namespace {

using kvhost::PropError;
using kvhost::Value;

// A look at the running filter this often: the first rows show soon after the start.
constexpr UINT kResultsPollMs = 10;
constexpr int16_t kMinPaneHeight = 24;

// The spool's rows are the file's lines: they are read as the main file is
// (the code page is the platform's one setting, which the main load chose).
Encoding MainFileEncoding() { return GetACP() == CP_UTF8 ? Encoding::Utf8 : Encoding::Latin1; }

}  // namespace

// Ctrl+R and Ctrl+A in the filter prompt: the filter's own rules.
std::optional<Search::Outcome> ViewerProgram::ToggleFilterRule(bool literal) {
    (literal ? filterFlags_.literal : filterFlags_.ignoreCase) ^= true;
    UpdateStatus();
    return std::nullopt;
}

bool ViewerProgram::ResultsCommand(ViewerCommand command, StatusNote& note) {
    switch (command) {
    case kFilterPrompt: prompt_.Open(PromptKind::Filter); return true;
    case kSwitchView: {
        const bool toResults = GetFocus() != resultsControl_->Window();
        SetFocus(toResults ? resultsControl_->Window() : control_->Window());
        note = StatusNote::Say(toResults ? "keys go to the results view (Tab: back)" : "");
        return true;
    }
    case kJumpToResult: {
        const Document& r = *resultsDoc_;
        note = results_.Jump(*document_, r.Number(r.Number("SelLength") != 0 ? "LineNumber" : "TopLineNumber"));
        return true;
    }
    case kCancelFilter: note = results_.Cancel(*resultsDoc_); return true;
    case kCloseResults:
        results_.Close();
        if (GetFocus() == resultsControl_->Window()) SetFocus(control_->Window());
        PlaceWindows();
        return true;
    case kSplitterUp:
    case kSplitterDown: {
        const int16_t row = int16_t(std::max<int32_t>(1, resultsHeight_ / std::max<int32_t>(resultsDoc_->VisibleRows(), 1)));
        resultsHeight_ = int16_t(resultsHeight_ + (command == kSplitterUp ? row : -row));
        PlaceWindows();
        return false;
    }
    case kPollResults: PollResults(note); return true;
    default: return false;
    }
}

StatusNote ViewerProgram::StartFilter(const std::string& text, bool desktopText) {
    if (!CreateResultsView()) return StatusNote::Warn("cannot create the results view");
    resultsDoc_->SetEncoding(MainFileEncoding());
    logscan::PatternSpec spec = FilterSpec(text, filterFlags_);
    if (desktopText) spec.latin1 = false;
    const StatusNote note = results_.Start(*document_, *resultsDoc_, spec, follow_.On());
    KeepPollingResults();
    status_.Post(kRelayout);  // the views share the room now
    return note;
}

bool ViewerProgram::CreateResultsView() {
    if (resultsControl_) return true;
    std::vector<std::pair<std::string, Value>> saved = {{"FontName", Value(options_.fontFace)},
                                                        {"FontSize", Value(int32_t(options_.fontPoints))}};
    for (const auto& [name, value] : ViewerControlLook(options_)) saved.emplace_back(name, Value(int32_t(value)));
    PropError err;
    resultsControl_ = form_->CreateControl("Results1", 0, 0, 1, 1, saved, &err);
    if (!resultsControl_ || !resultsControl_->Window() ||
        !splitter_.Create(form_->Window(), [this](int16_t top) { MoveSplitter(top); })) {
        resultsControl_ = nullptr;
        return false;
    }
    ShowWindow(resultsControl_->Window(), SW_HIDE);
    resultsDoc_ = std::make_unique<Document>(
        resultsControl_, MainFileEncoding(),
        Document::Sinks{[this](const PropError& e, const std::string& message) { ReportError(e, message); }, {}, {}},
        options_.window);
    resultsControl_->OnEvent([this](kvhost::Control&, const std::string& event) { OnResultsEvent(event); });
    // The filter's patterns are highlighted in the rows' text, never in their numbers.
    resultsHighlighter_ = std::make_unique<Highlighter>(
        *resultsControl_, &highlightRules_,
        [this] {
            Highlighter::CurrentPattern current{{}, results_.Generation()};
            if (results_.Query()) current.patterns = results_.Query()->Highlighted();
            return current;
        },
        ResultsRowTextStart);
    return true;
}

void ViewerProgram::OnResultsEvent(const std::string& event) {
    if (event == "DblClick") status_.Post(kJumpToResult);
}

// Every load of the main file: --filter once it is first there, then the
// results kept up with the file.
void ViewerProgram::MainLoaded() {
    // Every pattern is matched in the code page the load chose.
    highlightRules_.Recode(InShownCode);
    patterns_.Recode();
    if (!document_->Loaded()) return;
    if (!pendingFilter_.empty()) {
        Apply(StartFilter(std::exchange(pendingFilter_, std::string()), true));
        return;
    }
    if (!resultsDoc_) return;
    resultsDoc_->SetEncoding(MainFileEncoding());
    Apply(results_.MainLoaded(*document_, *resultsDoc_, follow_.On()));
    KeepPollingResults();
}

void ViewerProgram::KeepPollingResults() {
    if (results_.Running()) status_.Repeat(kPollResults, kResultsPollMs);
}

void ViewerProgram::PollResults(StatusNote& note) {
    if (!resultsDoc_) return;
    note = results_.Tick(*resultsDoc_);
    if (results_.Running()) return;
    KillTimer(status_.Window(), kPollResults);
    if (transcript_ && results_.CompletedMs() >= 0) {
        transcript_->Line("results.first_ms = " + std::to_string(results_.FirstRowsMs()));
        transcript_->Line("results.ms = " + std::to_string(results_.CompletedMs()));
    }
}

void ViewerProgram::FinishResults() {
    while (results_.Running()) {
        results_.WaitForScan();
        Command(kPollResults);
    }
}

// The results view takes the bottom of `area` below the splitter; hidden
// while closed.
int16_t ViewerProgram::PlaceResults(int16_t width, int16_t area) {
    viewArea_ = area;
    const bool open = results_.Open() && resultsControl_;
    if (resultsControl_) ShowWindow(resultsControl_->Window(), open ? SW_SHOW : SW_HIDE);
    if (splitter_.Window()) ShowWindow(splitter_.Window(), open ? SW_SHOW : SW_HIDE);
    if (!open) return area;
    const int16_t room = int16_t(area - Splitter::kThickness);
    if (resultsHeight_ == 0) resultsHeight_ = int16_t(room / 3);
    resultsHeight_ = int16_t(std::clamp<int>(resultsHeight_, std::min<int>(kMinPaneHeight, room / 2),
                                             std::max<int>(room - kMinPaneHeight, room / 2)));
    const int16_t mainHeight = int16_t(room - resultsHeight_);
    MoveWindow(splitter_.Window(), 0, mainHeight, width, Splitter::kThickness, TRUE16);
    MoveWindow(resultsControl_->Window(), 0, int16_t(mainHeight + Splitter::kThickness), width, resultsHeight_, TRUE16);
    return mainHeight;
}

void ViewerProgram::MoveSplitter(int16_t top) {
    resultsHeight_ = int16_t(viewArea_ - Splitter::kThickness - top);
    PlaceWindows();
}

void ViewerProgram::WriteResultsTranscript() {
    if (!transcript_ || !results_.Open() || !resultsControl_ || !resultsControl_->Alive()) return;
    for (const char* name : {"TotalLines", "TopLineNumber", "SelStart", "SelLength", "LineNumber"}) {
        Value v;
        const PropError err = resultsControl_->Get(name, &v);
        transcript_->Line(err.Ok() ? "results." + PropertyLine(name, kvhost::PropType::Int32, v) : ErrorLine(err));
    }
    transcript_->Line("results.ms = " + std::to_string(results_.CompletedMs()));
}
