// The viewer's program, the composition root: the host, a form with the
// control and a status bar, their layout, the message loop, the command
// table applied to the user's input, and the one place that writes the
// status message. Written as a program hosting the control would write it,
// through the control's properties and events only. Any front end can feed
// it (the SDL window, or a test's scripted input).
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "command_table.h"
#include "common/transcript.h"
#include "document.h"
#include "find_dialog.h"
#include "follow.h"
#include "kvhost/host.h"
#include "search.h"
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
    void OnTitle(std::function<void(const std::string&)> handler) { onTitle_ = std::move(handler); }
    // How the loop waits between the steps of a drag past the edge: shows
    // the screen and waits up to `ms` for input. `frameMs` is the shortest
    // time between two shown frames.
    void OnDragWait(std::function<void(uint32_t ms)> wait, uint32_t frameMs) {
        dragWait_ = std::move(wait);
        frameMs_ = frameMs;
    }

    kvhost::Control* Display() const { return control_; }
    const std::string& StatusText() const { return status_.Text(); }

private:
    UINT FilterKey(const KeyPress& key);
    bool FilterText(const std::string& ansi);
    void Wheel(int clicks);
    void RequestQuit();
    void Drop(const std::string& path);
    ViewerState State() const;
    // Runs a command of the table or one the program posted to itself.
    void Command(ViewerCommand command);
    std::optional<Search::Outcome> Perform(ViewerCommand command);
    void Act(ViewerCommand command);
    void Finish(Search::Outcome outcome, unsigned errorsBefore);
    void ShowFindDialog();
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

    ViewOptions options_;
    Transcript* transcript_;
    kvhost::Form* form_ = nullptr;
    kvhost::Control* control_ = nullptr;
    std::unique_ptr<Document> document_;
    StatusBar status_;
    KeyMap keys_;
    ViewPrompt prompt_;
    Follow follow_;
    Search search_;
    FindDialog find_;
    std::function<void(const std::string&)> onTitle_;
    std::function<void(uint32_t)> dragWait_;
    std::function<void()> onBusy_;
    uint32_t frameMs_ = 16;
    DWORD lastDragStep_ = 0;
    std::string message_;  // the last action's outcome, shown after the numbers
    unsigned errors_ = 0;  // errors reported so far: an action's error outlasts its note
    std::string dropped_;
    ViewerCommand afterFind_ = kCommandNone;  // runs once the Find dialog has closed
    int pendingWidth_ = 0, pendingHeight_ = 0;
    int16_t barHeight_ = 0;
    int snapshotsTaken_ = 0;  // F12 presses so far
    bool started_ = false;
};
