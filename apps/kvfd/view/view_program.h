// The viewer's own program: a form with the control and a status bar,
// written as a program hosting the control would write it, through the
// control's properties and events only.
#pragma once
#include <memory>
#include <string>

#include "kvhost/host.h"
#include "status_bar.h"
#include "common/transcript.h"
#include "view_input.h"
#include "view_options.h"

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
    // Called with the window title whenever the file changes.
    void OnTitle(std::function<void(const std::string&)> handler) { onTitle_ = std::move(handler); }

    kvhost::Control* Display() const { return control_; }
    const std::string& StatusText() const { return status_.Text(); }

private:
    enum Command : UINT { kFind = 1, kFindNext, kReload, kOpenDropped, kResize, kGoToLine, kSnapshot, kQuit, kPlaceFind };

    UINT FilterKey(const KeyPress& key);
    UINT PromptKey(const KeyPress& key);
    bool FilterText(const std::string& ansi);
    void Wheel(int clicks);
    void RequestQuit();
    void OnCommand(UINT command);

    void ShowFindDialog();
    void PlaceFindDialog();
    void FindNext();
    void GoToLine();
    void WriteNumberedSnapshot();
    void Layout(int screenWidth, int screenHeight);
    void UpdateStatus();
    std::string SelectionStatus();
    void RememberFoundLine();
    int32_t Number(const char* property);
    std::string Text(const char* property);
    bool Report(const kvhost::PropError& error, const std::string& what);

    ViewOptions options_;
    Transcript* transcript_;
    kvhost::Form* form_ = nullptr;
    kvhost::Control* control_ = nullptr;
    StatusBar status_;
    std::function<void(const std::string&)> onTitle_;
    std::string file_;
    std::string message_;        // the last action's outcome, shown after the numbers
    bool findOpen_ = false, quitAfterFind_ = false;
    bool prompting_ = false;     // Ctrl+G: the status bar asks for a line number
    std::string promptDigits_;
    std::string dropped_;
    // The line of the last search hit, which LineNumber (the search's start) is not.
    int32_t foundStart_ = -1, foundLine_ = 0;
    int pendingWidth_ = 0, pendingHeight_ = 0;
    int snapshotsTaken_ = 0;     // F12 presses so far
    int placeTries_ = 0;         // kPlaceFind posts before the dialog was there
    bool started_ = false;
};
