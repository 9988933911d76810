/*
 * Runs a session script line by line against the kvhost host and turns what happens into
 * transcript lines and an exit status. Run splits a line and hands it to Execute, which finds the
 * command and calls it with the runner. Events raised meanwhile come back through OnEvent, which
 * may Execute a stored handler command inside the same line. They share the stopped flag, the
 * current control and the per-line counters that bound the handlers. RunScriptSession keeps the
 * order the rest needs: start the host, make and destroy the runner, stop the host.
 */
#include "script_runner.h"

#include <cstdio>
#include <fstream>
#include <iostream>

#include "dialog_commands.h"
#include "kv16/frontend.h"
#include "kv16/user.h"
#include "common/options.h"
#include "common/subcommand.h"
#include "script_commands.h"

namespace {

constexpr int kDefaultFormWidth = 640, kDefaultFormHeight = 480;

}  // namespace

ScriptRunner::ScriptRunner(Transcript& transcript, std::filesystem::path outputDir, std::FILE* errors)
    : transcript_(transcript), outputDir_(std::move(outputDir)), errors_(errors) {
    // The beep hook and the event observer capture `this`, so the runner must stay at one address
    // until its destructor takes them out again.
    SetFrontendHooks({.idle = InstallDialogAndHelpHooks(transcript_),
                      .beep = [this](UINT) { transcript_.Line(BeepLine()); }});
    kvhost::Host::Instance().SetEventObserver(
        [this](kvhost::Control& c, const std::string& event) { OnEvent(c, event); });
}

ScriptRunner::~ScriptRunner() {
    // Takes out the callbacks before the members go; an event or beep arriving later would
    // otherwise reach a destroyed runner.
    SetFrontendHooks({});
    RemoveDialogAndHelpHooks();
    kvhost::Host::Instance().SetEventObserver(nullptr);
}

// Ends at the first line that does not split or that raises a script error. A script error
// outranks a FAIL: with both flags set the status is 2.
int ScriptRunner::Run(std::istream& script) {
    std::string text;
    for (int number = 1; !stopped_ && std::getline(script, text); ++number) {
        ScriptLine line{number, {}};
        std::string error;
        if (!SplitLine(text, &line.tokens, &error)) {
            ScriptError(line, error);
            break;
        }
        // The counters start afresh with each line, so a handler loop is charged to the line that
        // set it off. inputBudget_ begins at the handlers' own allowance, and AllowInput raises it
        // by what the line itself injects.
        scriptLine_ = number;
        handlerInput_ = 0;
        handlerRuns_ = 0;
        inputBudget_ = handlerInputBudget_;
        if (!line.tokens.empty()) Execute(line);
    }
    return stopped_ ? 2 : failed_ ? 1 : 0;
}

// Run calls this for script lines and OnEvent for handler commands, so a bad handler command stops
// the whole script. Once stopped, handlers of events still arriving do nothing.
void ScriptRunner::Execute(const ScriptLine& line) {
    if (stopped_) return;
    const ScriptCommand* command = FindScriptCommand(line.tokens[0].text);
    // A quoted first word is refused even when its text spells a command.
    if (!command || line.tokens[0].quoted) return ScriptError(line, "unknown command " + line.tokens[0].written);
    if (const std::string wrong = WordCountError(*command, line); !wrong.empty()) return ScriptError(line, wrong);
    command->run(*this, line);
}

// Only the first error is printed; later ones raised while the calls unwind are dropped. This just
// sets the flag, so the caller must return by itself, and Run leaves its loop at the next test.
void ScriptRunner::ScriptError(const ScriptLine& line, const std::string& message) {
    if (stopped_) return;
    Note(line, message);
    stopped_ = true;
}

void ScriptRunner::Note(const ScriptLine& line, const std::string& message) {
    // Puts transcript lines still buffered for stdout ahead of the message when both streams go to
    // one terminal or file.
    std::fflush(stdout);
    std::fprintf(errors_, "kvfd: line %d: %s\n", line.number, message.c_str());
}

kvhost::Form* ScriptRunner::EnsureForm() {
    if (!form_) form_ = kvhost::Host::Instance().CreateForm(kDefaultFormWidth, kDefaultFormHeight);
    return form_;
}

bool ScriptRunner::Number(const ScriptLine& line, size_t tokenIndex, int32_t* out) {
    const Token& t = line.tokens[tokenIndex];
    // A quoted "5" is a string and is refused here, although its text would parse.
    if (!t.quoted && kvhost::ParseNumber(t.text, out)) return true;
    ScriptError(line, "bad number " + t.written);
    return false;
}

bool ScriptRunner::ValueOf(const ScriptLine& line, size_t tokenIndex, kvhost::Value* out) {
    const Token& t = line.tokens[tokenIndex];
    if (t.quoted) {
        *out = kvhost::Value(t.text);
        return true;
    }
    int32_t n;
    if (!Number(line, tokenIndex, &n)) return false;
    *out = kvhost::Value(n);
    return true;
}

// Splits an unquoted name at its first dot: a.b.c looks for property b.c on control a. A quoted
// token is not split and goes to the current control whole. Without a form, a dotted name ends as
// an unknown control. The outputs are written only on success.
bool ScriptRunner::Target(const ScriptLine& line, size_t tokenIndex, kvhost::Control** control,
                          const kvhost::PropertyInfo** property) {
    const Token& t = line.tokens[tokenIndex];
    std::string name = t.text;
    kvhost::Control* c = Current();
    if (const size_t dot = name.find('.'); !t.quoted && dot != std::string::npos) {
        const std::string owner = name.substr(0, dot);
        c = form_ ? form_->Find(owner) : nullptr;
        if (!c) return ScriptError(line, "unknown control " + owner), false;
        name = name.substr(dot + 1);
    }
    if (!c) return ScriptError(line, "no current control"), false;
    const kvhost::PropertyInfo* p = c->Property(name);
    if (!p) return ScriptError(line, kvhost::NoPropertyText(t.written)), false;
    *control = c;
    *property = p;
    return true;
}

std::filesystem::path ScriptRunner::OutputPath(const std::string& written) const {
    const std::filesystem::path p(written);
    return p.is_absolute() ? p : outputDir_ / p;
}

// A second handler for the same control and event replaces the first.
void ScriptRunner::SetHandler(const kvhost::Control& control, const std::string& event, ScriptLine command) {
    handlers_[&control][event] = std::move(command);
}

void ScriptRunner::ReportError(const kvhost::PropError& e) { transcript_.Line(ErrorLine(e)); }

// Input injected outside a handler raises the line's budget and is let through; input from a
// handler is charged against it. With the default allowance of 10000, a line that injects 3 keys
// lets its handlers inject 10003 events in all, and a request that goes past that stops the
// script.
bool ScriptRunner::AllowInput(int events) {
    if (stopped_) return false;
    if (handlerDepth_ == 0) {
        inputBudget_ += events;
        return true;
    }
    handlerInput_ += events;
    if (handlerInput_ <= inputBudget_) return true;
    ScriptError(ScriptLine{scriptLine_, {}}, "event handlers keep injecting input (more than " +
                                                 std::to_string(inputBudget_) +
                                                 " keys, mouse or dialog actions from this line); stopped");
    return false;
}

// Opening the Find dialog runs a message loop nested in the handler, each
// deeper one dearer than the last; handlers that keep opening it stop soon.
bool ScriptRunner::AllowFindDialog() { return handlerDepth_ == 0 || AllowInput(kFindDialogCost); }

// Prints the event whether or not it has a handler. The handler runs from a copy, since SetHandler
// may replace the stored command while it runs. Its runs are capped as well: for a line that
// injects nothing, the default budget allows 10 * 10000 = 100000 runs, and the next one stops the
// script. Events raised by the handler's command come in here again, one level deeper.
void ScriptRunner::OnEvent(kvhost::Control& control, const std::string& event) {
    transcript_.Line(EventLine(event));
    auto byControl = handlers_.find(&control);
    if (byControl == handlers_.end()) return;
    auto handler = byControl->second.find(event);
    if (handler == byControl->second.end()) return;
    // The handler's commands address the control that raised the event.
    const ScriptLine command = handler->second;
    // Events that the platform keeps raising by itself (a drag held outside
    // the window scrolls on a timer) can run a handler that undoes their
    // progress (reloads the file) for ever, with no input injected.
    if (++handlerRuns_ > kHandlerRunsPerInput * inputBudget_)
        return ScriptError(ScriptLine{scriptLine_, {}}, "event handlers keep running (more than " +
                                                            std::to_string(kHandlerRunsPerInput * inputBudget_) +
                                                            " times from this line); stopped");
    kvhost::Control* saved = current_;
    current_ = &control;
    ++handlerDepth_;
    Execute(command);
    --handlerDepth_;
    // Restores the earlier control only if the handler left its own one current; a handler that
    // selects another control keeps that choice for the lines after it.
    if (current_ == &control) current_ = saved;
}

int RunScriptSession(std::istream& script, const kvhost::HostConfig& config, std::FILE* out,
                     const std::filesystem::path& outputDir, std::FILE* errors, long handlerInputBudget) {
    kvhost::Host& host = kvhost::Host::Instance();
    std::string error;
    if (!host.Start(config, &error)) {
        std::fprintf(errors, "kvfd: %s\n", error.c_str());
        return 1;
    }
    Transcript transcript(out);
    int status;
    {
        // The inner block destroys the runner before host.Stop(), because its destructor still
        // calls the host to clear the observer.
        ScriptRunner runner(transcript, outputDir, errors);
        runner.SetHandlerInputBudget(handlerInputBudget);
        status = runner.Run(script);
    }
    host.Stop();
    return status;
}

namespace {

int RunScriptCommand(const CommandLine& line) {
    kvhost::HostConfig config;
    std::string script;
    for (size_t i = 0; i < line.args.size(); ++i) {
        const std::string& arg = line.args[i];
        if (arg == "--host-version") {
            if (const int status = HostVersionOption(line, &i, &config.hostVersion)) return status;
        } else if (arg == "--design") {
            config.designMode = true;
        } else if (arg == "--relocate") {
            config.relocate = true;
        } else if (script.empty() && (arg == "-" || arg[0] != '-')) {
            // Once `script` is set, a further word falls through to the usage error.
            script = arg;
        } else {
            return UsageError(line.usage, "unexpected argument '" + arg + "'");
        }
    }
    if (script.empty()) return UsageError(line.usage, "run needs a SCRIPT (or - for standard input)");

    std::ifstream file;
    // Read before the working folder changes below; taken later, relative output paths would land
    // in the script's folder.
    const std::filesystem::path invokedIn = std::filesystem::current_path();
    if (script != "-") {
        // A folder opens as a stream that reads nothing, which would run as an empty script.
        std::error_code folderCheck;
        if (std::filesystem::is_directory(script, folderCheck))
            return Fail("cannot open script " + script + ": Is a directory");
        // Opened before the folder change, because a relative script path counts from the folder
        // kvfd was started in.
        file.open(script);
        if (!file) return Fail("cannot open script " + script);
        // Input files named in the script are relative to the script's own folder.
        const std::filesystem::path folder = std::filesystem::absolute(script).parent_path();
        std::error_code ec;
        std::filesystem::current_path(folder, ec);
    }
    return RunScriptSession(script == "-" ? std::cin : file, config, stdout, invokedIn);
}

constexpr std::string_view kHelp =
    "Runs a session script: one command a line (form, control, set, get, on, key, mouse,\n"
    "dialog, expect, snapshot, ...), with a transcript of what the control did on standard\n"
    "output. The files a script names are relative to the script's folder; SCRIPT - reads\n"
    "standard input.\n"
    "Exit status: 0, 1 after a FAIL line, 2 after a script error.\n"
    "\n"
    "  --host-version V   the host version the module is told (1.00, 2.00 or 3.00; default 3.00)\n"
    "  --design           run the form at design time\n"
    "  --relocate         move every control record on each host allocation (relocation stress)\n";

}  // namespace

const Subcommand kRunCommand{"run", "[--host-version V] [--design] [--relocate] SCRIPT|-", kHelp, RunScriptCommand};
