// The commands of session scripts. A new command is one function and one
// row of the table.
#include "script_commands.h"

#include <array>
#include <cctype>

#include "dialog_commands.h"
#include "input_commands.h"
#include "kv16/kernel.h"
#include "kv16/user.h"
#include "script_runner.h"
#include "scroll_color_commands.h"

namespace {

using kvhost::Control;
using kvhost::PropertyInfo;
using kvhost::Value;

void Form(ScriptRunner& r, const ScriptLine& line) {
    int32_t w, h;
    if (!r.Number(line, 1, &w) || !r.Number(line, 2, &h)) return;
    // There is one form per session. MakeControl gets its form through EnsureForm, so a script
    // that wants its own size has to give this command before its first control.
    if (r.FormIfAny()) return r.ScriptError(line, "the form exists already");
    kvhost::Form* form = kvhost::Host::Instance().CreateForm(w, h);
    if (!form)
        return r.ScriptError(line, "cannot create a form of " + std::to_string(w) + " by " + std::to_string(h) + " pixels");
    r.SetForm(form);
}

// A letter, then letters, digits or underscores: a name that `fd.Prop`
// and `use` can address.
bool IsIdentifier(const std::string& name) {
    // The cast matters, as isalpha is undefined for a negative char, which bytes past ASCII can
    // be.
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Adds a control to the form and makes it the current one, which commands that name no control
// then act on.
void MakeControl(ScriptRunner& r, const ScriptLine& line) {
    const std::string& name = line.tokens[1].text;
    if (!IsIdentifier(name))
        return r.ScriptError(line, "control name " + line.tokens[1].written +
                                       " is not an identifier (a letter, then letters, digits or _)");
    int32_t x, y, w, h;
    // All four numbers are read before EnsureForm, so a line with a bad number does not bring a
    // form into being.
    if (!r.Number(line, 2, &x) || !r.Number(line, 3, &y) || !r.Number(line, 4, &w) || !r.Number(line, 5, &h)) return;
    kvhost::Form* form = r.EnsureForm();
    if (!form) return r.ScriptError(line, "cannot create the form");
    // Use and Destroy find controls by name, so a name may stand for only one.
    if (form->Find(name)) return r.ScriptError(line, "control " + name + " exists already");
    kvhost::PropError err;
    Control* c = form->CreateControl(name, x, y, w, h, {}, &err);
    // Creation can report an error and still return a control. The error is then printed and the
    // control becomes current; without a control the line is a script error as well.
    if (!err.Ok()) r.ReportError(err);
    if (!c) return r.ScriptError(line, "cannot create control " + name);
    r.SetCurrent(c);
}

void Use(ScriptRunner& r, const ScriptLine& line) {
    Control* c = r.FormIfAny() ? r.FormIfAny()->Find(line.tokens[1].text) : nullptr;
    if (!c) return r.ScriptError(line, "unknown control " + line.tokens[1].text);
    r.SetCurrent(c);
}

// Target finds the control and property first, because ValueOf comes after it and a failure of
// either leaves the control untouched.
void Set(ScriptRunner& r, const ScriptLine& line) {
    Control* c;
    const PropertyInfo* p;
    Value v;
    if (!r.Target(line, 1, &c, &p) || !r.ValueOf(line, 2, &v)) return;
    // Asked before the property is set, so a refusal means that the dialog is not opened by this
    // line.
    if (p->name == "SearchDialog" && !r.AllowFindDialog()) return;
    const auto e = c->SetIndex(p->index, v);
    if (e.Ok()) return;
    r.ReportError(e);
    // The transcript shows the error as the program sees it; why the file
    // could not be opened goes to the user.
    if (p->name == "FileName" && *LastOpenError())
        r.Note(line, "cannot open " + kvhost::QuoteText(v.text) + ": " + LastOpenError());
}

void Get(ScriptRunner& r, const ScriptLine& line) {
    Control* c;
    const PropertyInfo* p;
    if (!r.Target(line, 1, &c, &p)) return;
    Value v;
    if (const auto e = c->GetIndex(p->index, &v); !e.Ok()) return r.ReportError(e);
    // The name is printed as the script wrote it, not as the class spells it.
    r.Out().Line(PropertyLine(line.tokens[1].written, p->type, v));
}

bool SameValue(const PropertyInfo& p, const Value& a, const Value& b) {
    if (a.IsString() != b.IsString()) return false;
    if (a.IsString()) return a.text == b.text;
    // Any non-zero number is True, so -1 and 1 are equal here although their numbers differ.
    if (p.type == kvhost::PropType::Bool) return (a.number != 0) == (b.number != 0);
    return a.number == b.number;
}

// Silent when the value is the expected one. Otherwise it prints a FAIL line and marks the run as
// failed, but does not end the script itself.
void Expect(ScriptRunner& r, const ScriptLine& line) {
    Control* c;
    const PropertyInfo* p;
    Value want;
    if (!r.Target(line, 1, &c, &p) || !r.ValueOf(line, 2, &want)) return;
    Value got;
    const std::string& prop = line.tokens[1].written;
    // A property that cannot be read fails the expectation too: the error is reported as Get
    // would, then the FAIL line gives its number beside the expected value.
    if (const auto e = c->GetIndex(p->index, &got); !e.Ok()) {
        r.ReportError(e);
        r.Out().Line("FAIL " + prop + " = error " + std::to_string(e.number) + ", expected " +
                     kvhost::FormatValue(p->type, want));
        return r.MarkFailed();
    }
    if (SameValue(*p, got, want)) return;
    r.Out().Line("FAIL " + PropertyLine(prop, p->type, got) + ", expected " + kvhost::FormatValue(p->type, want));
    r.MarkFailed();
}

// Stores the rest of the line as the command to run when the event fires on the current control.
// Nothing is run now.
void On(ScriptRunner& r, const ScriptLine& line) {
    Control* c = r.Current();
    if (!c) return r.ScriptError(line, "no current control");
    const kvhost::EventInfo* event = kvhost::Host::Instance().Class().FindEvent(line.tokens[1].text);
    if (!event) return r.ScriptError(line, "unknown event " + line.tokens[1].written);
    // Drops the words "on" and the event, so "on EVENT set PROP 1" leaves "set PROP 1". It keeps
    // the line number, so that later messages point at the line in the script. The table asks for
    // at least two arguments, so there is a command word to look up.
    ScriptLine command{line.number, {line.tokens.begin() + 2, line.tokens.end()}};
    const ScriptCommand* spec = FindScriptCommand(command.tokens[0].text);
    if (!spec) return r.ScriptError(line, "unknown command " + command.tokens[0].text);
    // Checked now, so that a malformed handler is reported even if its event does not fire.
    if (const std::string wrong = WordCountError(*spec, command); !wrong.empty()) return r.ScriptError(line, wrong);
    r.SetHandler(*c, event->name, std::move(command));
}

void Pump(ScriptRunner&, const ScriptLine&) { kvhost::Host::Instance().Pump(); }

void Snapshot(ScriptRunner& r, const ScriptLine& line) {
    kvhost::Form* form = r.FormIfAny();
    if (!form) return r.ScriptError(line, "no form to snapshot");
    std::string error;
    // The script's name goes through OutputPath, so where the picture lands is the runner's
    // decision.
    if (!form->WritePng(r.OutputPath(line.tokens[1].text).string(), &error)) return r.ScriptError(line, error);
}

void Destroy(ScriptRunner& r, const ScriptLine& line) {
    Control* c = r.Current();
    // A given name replaces the current control even if it is unknown, so a misspelt name does not
    // destroy the current one.
    if (line.tokens.size() > 1) c = r.FormIfAny() ? r.FormIfAny()->Find(line.tokens[1].text) : nullptr;
    if (!c) return r.ScriptError(line, line.tokens.size() > 1 ? "unknown control " + line.tokens[1].text : "no current control");
    if (const auto e = c->Destroy(); !e.Ok()) r.ReportError(e);
}

// Each row holds the word, the fewest and most arguments after it, and the function. The functions
// index tokens up to their minimum without checking, so lowering a minimum means changing the
// function too. The high limit for "on" leaves room for the command it carries.
constexpr std::array kCommands = {
    ScriptCommand{"form", 2, 2, &Form},       ScriptCommand{"control", 5, 5, &MakeControl},
    ScriptCommand{"use", 1, 1, &Use},         ScriptCommand{"set", 2, 2, &Set},
    ScriptCommand{"get", 1, 1, &Get},         ScriptCommand{"on", 2, 64, &On},
    ScriptCommand{"pump", 0, 0, &Pump},       ScriptCommand{"snapshot", 1, 1, &Snapshot},
    ScriptCommand{"destroy", 0, 1, &Destroy}, ScriptCommand{"expect", 2, 2, &Expect},
    ScriptCommand{"key", 1, 2, &KeyCommand},  ScriptCommand{"mouse", 3, 3, &MouseCommand},
    ScriptCommand{"clipboard", 0, 0, &ClipboardCommand},
    ScriptCommand{"vscroll", 1, 2, &VScrollCommand}, ScriptCommand{"hscroll", 1, 2, &HScrollCommand},
    ScriptCommand{"syscolor", 2, 2, &SysColorCommand},
    ScriptCommand{"dialog", 2, 3, &DialogCommand}, ScriptCommand{"rdblclick", 2, 2, &RightDoubleClickCommand},
};

}  // namespace

// Names match exactly. The pointer leads into the constant table, so it stays valid and may be
// kept; an unknown word gives null.
const ScriptCommand* FindScriptCommand(std::string_view name) {
    for (const ScriptCommand& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

std::string WordCountError(const ScriptCommand& command, const ScriptLine& line) {
    // The command word is not an argument: "set PROP 1" has three tokens and two arguments, which
    // fits the row of set.
    const int args = int(line.tokens.size()) - 1;
    if (args >= command.minArgs && args <= command.maxArgs) return "";
    return std::string("wrong number of words for ") + command.name;
}
