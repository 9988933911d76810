// The viewer's own program: a form with the control and a status bar,
// written as a program hosting the control would write it, through the
// control's properties and events only.
#pragma once
#include <memory>
#include <string>

#include "kvhost/host.h"
#include "status_bar.h"
#include "common/transcript.h"
#include "follow.h"
#include "view_input.h"
#include "view_options.h"
#include "view_prompt.h"
#include "viewer_command.h"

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
    UINT PromptKey(const KeyPress& key);
    bool FilterText(const std::string& ansi);
    void Wheel(int clicks);
    void RequestQuit();
    void CloseFindDialog();
    void OnCommand(UINT command);
    void OpenPrompt(PromptKind kind);
    void AnswerPrompt();
    void PaceDragStep(int distance);

    // follow.cpp: reloading, the file's changes, follow mode.
    // Sets FileName with the load's progress shown; false (reported) when it fails.
    bool LoadFile(const std::string& path);
    void ShowProgress(const std::string& text);
    enum class KeepView { Position, End };
    // `why` becomes the status message.
    void Reload(KeepView keep, const std::string& why = "");
    void PollFile();
    void NoteEndKey(const KeyPress& key);
    void ToggleFollow();
    void StartFollowing();
    void StopFollowing(const std::string& why);
    void OnTopChanged();
    void PinToEnd();
    std::string FileStatus() const;

    // view_search.cpp: the searches and what the status bar shows of them.
    void FindNext(const std::string& text);
    void FindPrevious();
    void OnSearchComplete();
    void ShowNotFound(const std::string& text);
    int32_t LineHolding(int32_t offset);

    void ShowFindDialog();
    void PlaceFindDialog();
    void ShowLine(int64_t line);
    void WriteNumberedSnapshot();
    void Layout(int screenWidth, int screenHeight);
    void PlaceWindows();
    void UpdateStatus();
    bool ShowStatus();  // true when the text changed
    std::string StatusLine();
    std::string ViewStatus();
    std::string SelectionStatus();
    int32_t VisibleRows();
    int32_t LastPageTop();
    int32_t Number(const char* property);
    std::string Text(const char* property);
    bool Set(const char* property, const kvhost::Value& value, const std::string& what);
    bool Report(const kvhost::PropError& error, const std::string& what);

    ViewOptions options_;
    Transcript* transcript_;
    kvhost::Form* form_ = nullptr;
    kvhost::Control* control_ = nullptr;
    StatusBar status_;
    std::function<void(const std::string&)> onTitle_;
    std::function<void(uint32_t)> dragWait_;
    std::function<void()> onBusy_;
    FileWatch watch_;
    uint32_t frameMs_ = 16;
    DWORD lastDragStep_ = 0;
    std::string file_;
    bool loaded_ = false;        // file_ is open in the control
    std::string message_;        // the last action's outcome, shown after the numbers
    bool findOpen_ = false, quitAfterFind_ = false;
    ViewPrompt prompt_;
    std::string dropped_;
    // The line of the last search hit, which LineNumber (the search's start) is not.
    int32_t foundStart_ = -1, foundLine_ = 0;
    int pendingWidth_ = 0, pendingHeight_ = 0;
    int16_t barHeight_ = 0;
    int snapshotsTaken_ = 0;     // F12 presses so far
    int placeTries_ = 0;         // kPlaceFind posts before the dialog was there
    bool started_ = false;
};
