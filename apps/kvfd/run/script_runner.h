// `kvfd run`: session scripts run as the program would, with a transcript.
// A script runs in its own folder, so the files it names for the control
// (`set FileName "../data/x.txt"`) are relative to the script and print
// back as written; output paths (snapshot) stay relative to the folder
// kvfd was started in. A script read from standard input runs where kvfd
// was started.
#pragma once
#include <cstdio>
#include <filesystem>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "kvhost/host.h"
#include "script_lexer.h"
#include "common/subcommand.h"
#include "common/transcript.h"

struct ScriptLine {
    int number = 0;
    std::vector<Token> tokens;  // tokens[0] is the command
};

class ScriptRunner {
public:
    // Relative output paths (snapshots) are taken from `outputDir`; script
    // errors are written to `errors`.
    ScriptRunner(Transcript& transcript, std::filesystem::path outputDir, std::FILE* errors = stderr);
    ~ScriptRunner();
    // Runs every line; returns the exit status (0, 1 after a FAIL, 2 after a script error).
    int Run(std::istream& script);

    // ---- for the commands ----
    void Execute(const ScriptLine& line);
    // Stops the script with `kvfd: line L: MESSAGE`.
    void ScriptError(const ScriptLine& line, const std::string& message);
    // Writes `kvfd: line L: MESSAGE` to standard error; the script goes on.
    void Note(const ScriptLine& line, const std::string& message);
    bool Stopped() const { return stopped_; }
    void MarkFailed() { failed_ = true; }
    Transcript& Out() { return transcript_; }
    kvhost::Form* EnsureForm();
    kvhost::Form* FormIfAny() { return form_; }
    void SetForm(kvhost::Form* form) { form_ = form; }
    kvhost::Control* Current() { return current_ && current_->Alive() ? current_ : nullptr; }
    void SetCurrent(kvhost::Control* c) { current_ = c; }
    // A number word (decimal, 0x, &H, True/False); reports a script error otherwise.
    bool Number(const ScriptLine& line, size_t tokenIndex, int32_t* out);
    // The value of a token: a string if quoted, else a number.
    bool ValueOf(const ScriptLine& line, size_t tokenIndex, kvhost::Value* out);
    // "fd2.TopLineNumber" or "TopLineNumber" -> control and its property.
    bool Target(const ScriptLine& line, size_t tokenIndex, kvhost::Control** control,
                const kvhost::PropertyInfo** property);
    std::filesystem::path OutputPath(const std::string& written) const;
    // `on EVENT COMMAND...` for a control; `event` as the class names it.
    void SetHandler(const kvhost::Control& control, const std::string& event, ScriptLine command);
    // Prints `error N: TEXT` for a failed property access.
    void ReportError(const kvhost::PropError& e);
    // Called before a command injects `events` input events (keys, mouse
    // actions, dialog actions). Handlers that answer input with input can
    // bounce it between windows through the queue for ever; from one script
    // line they may inject kHandlerInputBudget events plus as many as the
    // line itself injected. Beyond that the script stops and this is false.
    bool AllowInput(int events);
    static constexpr long kHandlerInputBudget = 10000;
    // A handler's opening of the Find dialog counts as this many events.
    static constexpr int kFindDialogCost = 100;
    bool AllowFindDialog();
    // Fuzz sessions take a smaller one: a bouncing script that opens a
    // dialog per bounce then ends in seconds instead of minutes.
    void SetHandlerInputBudget(long events) { handlerInputBudget_ = events; }

private:
    void OnEvent(kvhost::Control& control, const std::string& event);

    Transcript& transcript_;
    std::filesystem::path outputDir_;
    std::FILE* errors_;
    kvhost::Form* form_ = nullptr;
    kvhost::Control* current_ = nullptr;
    // By control object, so that a new control of a destroyed one's name starts without handlers.
    std::map<const kvhost::Control*, std::map<std::string, ScriptLine>> handlers_;  // control -> event -> command
    bool stopped_ = false, failed_ = false;
    int scriptLine_ = 0;       // the line being run, not a handler's
    int handlerDepth_ = 0;     // handlers running inside that line
    long handlerInput_ = 0;    // events the handlers injected since the line began
    long inputBudget_ = 0;     // how many they may
    long handlerRuns_ = 0;     // handlers run since the line began
    static constexpr long kHandlerRunsPerInput = 10;  // handler runs allowed per input event of the budget
    long handlerInputBudget_ = kHandlerInputBudget;
};

// Starts the host with `config`, runs `script` with its transcript on `out`
// and stops the host: what `kvfd run` does after reading its options, for
// callers in the same process (tests, fuzz drivers). Script errors go to
// `errors`. Returns the exit status (1 when the host does not start).
int RunScriptSession(std::istream& script, const kvhost::HostConfig& config, std::FILE* out,
                     const std::filesystem::path& outputDir, std::FILE* errors = stderr,
                     long handlerInputBudget = ScriptRunner::kHandlerInputBudget);

// `kvfd run [--host-version V] [--design] [--relocate] SCRIPT|-`.
extern const Subcommand kRunCommand;
