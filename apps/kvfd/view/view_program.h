// The viewer's program, the composition root: the host, a form with the
// control and a status bar, their layout, the message loop, the command
// table applied to the user's input, and the one place that writes the
// status message. Written as a program hosting the control would write it,
// through the control's properties and events only. Any front end can feed
// it (the SDL window, or a test's scripted input).
#pragma once
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "command_table.h"
#include "common/transcript.h"
#include "document.h"
#include "find_dialog.h"
#include "follow.h"
#include "help_screen.h"
#include "text_source.h"
#include "kvhost/host.h"
#include "results_view.h"
#include "highlighter.h"
#include "overview_marks.h"
#include "overview_strip.h"
#include "pattern_search.h"
#include "line_number_margin.h"
#include "pager_navigation.h"
#include "search_history.h"
#include "search.h"
#include "splitter.h"
#include "status_bar.h"
#include "status_line.h"
#include "view_input.h"
#include "view_options.h"
#include "view_prompt.h"

class ViewerProgram {
public:
    // `transcript` may be null.
    ViewerProgram(const ViewOptions& options, Transcript* transcript);
    ~ViewerProgram();

    // Starts the host on a screen of that size and builds the form.
    bool Start(int screenWidth, int screenHeight, std::string* error);
    // Shows `path`; a failure is reported in the status bar and on stderr.
    void Open(const std::string& path);
    // Dispatches messages until the user quits.
    void Run();
    // Writes the closing transcript lines and stops the host.
    void Stop();

    // The front end's view of the user's actions, wired by the caller.
    FrontendEvents Events();
    // Called while a long load runs, after the status bar shows its progress:
    // the front end shows the screen (it must not dispatch platform messages).
    void OnBusy(std::function<void()> handler) { onBusy_ = std::move(handler); }
    // Called with the window title whenever the file changes.
    void OnTitle(std::function<void(const std::string&)> handler) {
        onTitle_ = std::move(handler);
        titleShown_.clear();
    }
    // How the loop waits between the steps of a drag past the edge: shows
    // the screen and waits up to `ms` for input. `frameMs` is the shortest
    // time between two shown frames.
    void OnDragWait(std::function<void(uint32_t ms)> wait, uint32_t frameMs) {
        dragWait_ = std::move(wait);
        frameMs_ = frameMs;
    }

    // The file watch calls `wake` (any thread may) when it may have news,
    // instead of being asked on a tick; the front end then calls
    // FrontendEvents::fileNews. After Start.
    void WakeOnFileNews(std::function<void()> wake);

    kvhost::Control* Display() const { return control_; }
    const Document& Shown() const { return *document_; }
    kvhost::Control* Results() const { return resultsControl_; }  // null until a filter ran
    // Until the filter's scan has ended, and its end shown.
    void FinishResults();
    // A search of the viewer's own has not been answered yet; the wait is
    // for tests, which then let the loop's timer take the answer.
    bool WorkersRunning() const { return patterns_.Running() || overview_.Scan().Running(); }
    void WaitForWorkers() const;
    const Highlighter* MainHighlighter() const { return highlighter_.get(); }
    HWND OverviewWindow() const { return overview_.Window(); }
    const std::string& StatusText() const { return status_.Text(); }
    const HelpScreen& Help() const { return help_; }
    const LineNumberMargin& Margin() const { return margin_; }
    // The marked lines, for an overview of the file.
    std::vector<int64_t> MarkedLines() const { return pager_.MarkedLines(); }
    const TextSource& Source() const { return source_; }
    // The transcript's `document.NAME = VALUE` lines, as of now.
    std::vector<std::string> DocumentLines() const;

private:
    UINT FilterKey(const KeyPress& key);
    bool FilterText(const std::string& ansi);
    void Wheel(int clicks);
    void SideWheel(int clicks);
    void RequestQuit();
    void Drop(const std::string& path);
    ViewerState State() const;
    // Runs a command of the table or one the program posted to itself.
    void Command(ViewerCommand command);
    std::optional<Search::Outcome> Perform(ViewerCommand command);
    void Act(ViewerCommand command);
    void Finish(Search::Outcome outcome, unsigned errorsBefore);
    void ShowFindDialog();
    bool DialogMissedInWindow();
    void ContinueDialogSearch();
    void WatchWorkers();
    void UpdateDecorations();
    int64_t OverviewLines() const;
    void ShowOverviewView();
    void HoldTail();
    Search::Outcome AnswerPrompt();
    void Apply(const StatusNote& note);
    void Apply(const Search::Outcome& outcome);
    void OnControlEvent(const std::string& event);
    void PaceDragStep(int distance);
    void ShowProgress(const std::string& text);
    void ShowTitle();  // after every load, as the file shown may have changed
    void WriteNumberedSnapshot();
    void Layout(int screenWidth, int screenHeight);
    void PlaceWindows();
    void UpdateStatus();
    bool ShowStatus();  // true when the text changed
    StatusFacts Facts() const;
    void ReportError(const kvhost::PropError& error, const std::string& message);
    // The results view (filter), in view_program_results.cpp.
    bool ResultsCommand(ViewerCommand command, StatusNote& note);
    std::optional<Search::Outcome> ToggleFilterRule(bool literal);
    // `desktopText`: in UTF-8 (the command line's), not the platform's code page.
    StatusNote StartFilter(const std::string& text, bool desktopText = false);
    bool CreateResultsView();
    void OnResultsEvent(const std::string& event);
    void MainLoaded();
    void PollResults(StatusNote& note);
    void KeepPollingResults();
    int16_t PlaceResults(int16_t width, int16_t area);  // gives the main view's height
    void MoveSplitter(int16_t top);
    void WriteResultsTranscript();
    std::optional<Search::Outcome> Navigate(ViewerCommand command);
    void RecallSearch(bool older);
    RECT TextArea() const;
    void FollowMargin();  // where the control is, in the form's client area
    // Sources other than a plain file: a spool shown while a worker fills it.
    std::optional<StatusNote> LookAtSource(bool news);
    // A check of the whole file's encoding, in view_program_encoding.cpp.
    std::optional<StatusNote> LookAtEncoding();
    void ShowWantedView();
    StatusNote ReloadSource();
    StatusNote ToggleEscapes();
    void WriteDocumentLines();

    ViewOptions options_;
    Transcript* transcript_;
    kvhost::Form* form_ = nullptr;
    kvhost::Control* control_ = nullptr;
    TextSource source_;  // before the document, which reads its spool
    // The view a file had, shown once the spool it is converted into holds it.
    struct WantedView {
        int32_t top = 0, selStart = 0, selLength = 0;
    };
    std::optional<WantedView> wantedView_;
    std::unique_ptr<Document> document_;
    StatusBar status_;
    KeyMap keys_;
    ViewPrompt prompt_;
    Follow follow_;
    Search search_;
    PatternSearch patterns_;
    logscan::HighlightRules highlightRules_;
    std::unique_ptr<Highlighter> highlighter_;
    OverviewStrip overview_;
    int64_t overviewLine_ = 0;  // the line under the last click in the strip
    FindDialog find_;
    PagerNavigation pager_;
    MarksInOverview markLines_{pager_};  // drawn in the overview strip
    HelpScreen help_;
    LineNumberMargin margin_;
    bool helpTookKey_ = false;  // the key that closed the help screen also typed a character
    logscan::SearchHistory history_{logscan::SearchHistory::DefaultPath()};
    std::function<void(const std::string&)> onTitle_;
    std::string titleShown_;  // the name the caption shows
    std::function<void(uint32_t)> dragWait_;
    std::function<void()> onBusy_;
    uint32_t frameMs_ = 16;
    DWORD lastDragStep_ = 0;
    std::string message_;  // the last action's outcome, shown after the numbers
    unsigned errors_ = 0;  // errors reported so far: an action's error outlasts its note
    std::string dropped_;
    ViewerCommand afterFind_ = kCommandNone;  // runs once the Find dialog has closed
    std::deque<ViewerCommand> afterSearch_;   // searches asked for while one runs, in order
    int pendingWidth_ = 0, pendingHeight_ = 0;
    int16_t barHeight_ = 0;
    int snapshotsTaken_ = 0;  // F12 presses so far
    bool started_ = false;
    bool pollingWorkers_ = false;  // the kPollWorkers timer is set
    // The results view (filter).
    kvhost::Control* resultsControl_ = nullptr;
    std::unique_ptr<Document> resultsDoc_;
    std::unique_ptr<Highlighter> resultsHighlighter_;  // the filter's matches and the rules' tints
    ResultsView results_;
    Splitter splitter_;
    PatternOptions filterFlags_;  // the filter prompt's, from --literal and --ignore-case
    std::string pendingFilter_;   // --filter, run once the file has loaded
    int16_t resultsHeight_ = 0;   // 0: a third of the room
    int16_t viewArea_ = 0;        // the height both views share
    BOOL smoothBefore_ = FALSE16, fallbackBefore_ = FALSE16;  // the platform's text settings, put back on Stop
};
