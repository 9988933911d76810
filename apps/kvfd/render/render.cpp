// The control fills a form's client area exactly, so pixel x, y of the PNG
// is pixel x, y of the control's window. Saved properties are given as the
// form's saved values before the window exists, then FileName is set, then
// the run-time properties in the order given, as a program would.
#include "render.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <utility>

#include "common/encoding.h"
#include "common/options.h"
#include "kv16/kernel.h"
#include "kvhost/host.h"

namespace {

using kvhost::Value;
using Setting = std::pair<std::string, std::string>;  // property name, value text

// What the command line asks for, with the defaults for what it leaves out. The point size stays
// text until SortSettings reads it with the host's number parser, and the settings keep their
// order and repeats.
struct RenderOptions {
    std::string file;
    std::string out = "kvfd.png";
    int width = 640, height = 400;
    std::string fontFace = "Courier New";
    std::string fontPoints = "10";
    std::vector<Setting> settings;
    bool design = false;
    Encoding encoding = Encoding::Latin1;
};

// Empty on success, else what is wrong.
std::string ParseArgs(const std::vector<std::string>& args, RenderOptions* options) {
    // An option takes its values by moving i past them, so a value is not looked at again as an
    // option. Parsing stops at the first problem, and a repeated option other than --set
    // overwrites the earlier one.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        const bool hasNext = i + 1 < args.size();
        if (word == "--out") {
            if (!hasNext) return "--out needs a path";
            options->out = args[++i];
        } else if (word == "--size") {
            if (!hasNext || !ParseSize(args[i + 1], 1, 4096, &options->width, &options->height))
                return "--size needs WIDTHxHEIGHT (1 to 4096 each)";
            ++i;
        } else if (word == "--font") {
            // Both words must exist: with --font at index 3, the size is at 5, so args needs at
            // least 6 words.
            if (i + 2 >= args.size()) return "--font needs a face name and a point size";
            options->fontFace = args[++i];
            options->fontPoints = args[++i];
        } else if (word == "--set") {
            if (!hasNext) return "--set needs PROP=VALUE";
            const std::string& setting = args[++i];
            // Only the first = splits, so A=b=c sets A to b=c. An empty value is allowed, an empty
            // name is not.
            const size_t eq = setting.find('=');
            if (eq == std::string::npos || eq == 0) return "--set needs PROP=VALUE, not '" + setting + "'";
            options->settings.emplace_back(setting.substr(0, eq), setting.substr(eq + 1));
        } else if (word == "--encoding") {
            if (!hasNext || !ParseEncoding(args[++i], &options->encoding)) return "--encoding needs utf-8, latin1 or auto";
        } else if (word == "--design") {
            // The last option tested; words that match none go to TakeFileWord, whose non-empty
            // result is the complaint to show.
            options->design = true;
        } else if (const std::string wrong = TakeFileWord(word, &options->file); !wrong.empty()) {
            return wrong;
        }
    }
    if (options->file.empty()) return "render needs a FILE";
    return "";
}

// Numbers as the host reads them (decimal, &H, True/False), an enumeration
// by its text, a string property as given or quoted.
bool ParseValue(const kvhost::PropertyInfo& property, const std::string& text, Value* out) {
    // Strings are settled before numbers are tried, so 12 given to a string property stays the
    // text 12.
    if (property.type == kvhost::PropType::String) {
        std::string unquoted, why;
        // A single quote mark is too short to be a quoted text and is taken literally. Longer text
        // that starts with one must unquote properly or the value is refused.
        if (text.size() >= 2 && text.front() == '"') {
            if (!kvhost::UnquoteText(text, &unquoted, &why)) return false;
            *out = Value(unquoted);
        } else {
            *out = Value(text);
        }
        return true;
    }
    int32_t number = 0;
    // Tried before the enumeration texts, so an enumeration can also be given by its number.
    if (kvhost::ParseNumber(text, &number)) {
        *out = Value(number);
        return true;
    }
    // The position in the list is the value: matching the third text, in upper or lower case,
    // gives 2.
    for (size_t k = 0; k < property.enumTexts.size(); ++k) {
        if (strcasecmp(property.enumTexts[k].c_str(), text.c_str()) == 0) {
            *out = Value(int32_t(k));
            return true;
        }
    }
    return false;
}

std::string ErrorText(const kvhost::PropError& err) { return err.text + " (" + std::to_string(err.number) + ")"; }

struct SplitSettings {
    std::vector<std::pair<std::string, Value>> saved;
    std::vector<std::pair<std::string, Value>> runTime;
};

// Which saved setting the control refused: the first prefix of the settings
// that fails names it (an error path only, so a few trial controls are fine).
std::string RefusedSettingText(kvhost::Form& form, const std::vector<std::pair<std::string, Value>>& saved,
                               const kvhost::PropError& err) {
    // With three settings of which the second is refused, the trial with one passes and the trial
    // with two fails, so saved[1] is named. The prefixes grow by one, so the setting just added is
    // the one that made the difference.
    for (size_t n = 1; n <= saved.size(); ++n) {
        kvhost::PropError trial;
        std::vector<std::pair<std::string, Value>> prefix(saved.begin(), saved.begin() + long(n));
        kvhost::Control* c = form.CreateControl("Trial" + std::to_string(n), 0, 0, 10, 10, prefix, &trial);
        // A control can come back together with an error, so it is removed before the error is
        // looked at.
        if (c) c->Destroy();
        if (!trial.Ok()) {
            const Value& v = saved[n - 1].second;
            return "cannot set " + saved[n - 1].first + " to " +
                   (v.IsString() ? kvhost::QuoteText(v.text) : std::to_string(v.number)) + ": " + ErrorText(trial);
        }
    }
    // Each prefix passed on its own, so no setting can be blamed and the error of the first
    // attempt is reported.
    return "cannot create the control: " + ErrorText(err);
}

// Checks the settings against the control's class and splits them into those given at creation and
// those set afterwards. Returns the empty string on success; on a problem the lists may be partly
// filled, and the caller must not use them.
std::string SortSettings(const kvhost::ClassInfo& info, const RenderOptions& options, SplitSettings* split) {
    int32_t points = 0;
    if (!kvhost::ParseNumber(options.fontPoints, &points) || points <= 0)
        return "--font needs a point size, not '" + options.fontPoints + "'";
    // The font goes in first, so a FontName or FontSize given with --set stands after it in the
    // list.
    split->saved.emplace_back("FontName", Value(options.fontFace));
    split->saved.emplace_back("FontSize", Value(points));
    for (const Setting& setting : options.settings) {
        const kvhost::PropertyInfo* property = info.FindProperty(setting.first);
        if (!property) return "no property '" + setting.first + "'";
        // Such a property does not exist for a control in design mode, so it is refused here
        // before a control is created.
        if (options.design && property->RunTimeOnly()) return kvhost::NoPropertyText(setting.first);
        Value value;
        // The property's type decides how the text is read, so the lookup has to come first.
        if (!ParseValue(*property, setting.second, &value))
            return "bad value '" + setting.second + "' for " + property->name;
        (property->Saved() ? split->saved : split->runTime).emplace_back(property->name, value);
    }
    return "";
}

// Starts the host, sorts the settings, creates form and control, sets what comes after creation,
// and writes the picture. Each step needs the one before it, and the first failure ends the run
// through Fail.
int Render(const RenderOptions& options) {
    kvhost::HostConfig config;
    config.designMode = options.design;
    // Room for the form's frame around its client area.
    config.screenWidth = int16_t(std::max(1024, options.width + 64));
    // The default height of 400 needs 464, so 768 wins. The largest height, 4096, gives 4160,
    // which still fits in 16 bits.
    config.screenHeight = int16_t(std::max(768, options.height + 64));
    kvhost::Host& host = kvhost::Host::Instance();
    std::string error;
    if (!host.Start(config, &error)) return Fail("cannot start the host: " + error);
    // Stops the host on every return below. It is declared after Start has succeeded, so a host
    // that failed to start is not stopped.
    struct Stopper {
        kvhost::Host& host;
        ~Stopper() { host.Stop(); }
    } stopper{host};

    SplitSettings split;
    error = SortSettings(host.Class(), options, &split);
    if (!error.empty()) return Fail(error);

    kvhost::Form* form = host.CreateForm(options.width, options.height);
    if (!form) return Fail("cannot create a form of that size");
    kvhost::PropError err;
    kvhost::Control* control = form->CreateControl("Display1", 0, 0, options.width, options.height, split.saved, &err);
    // An error counts as failure even when a control was returned, since a picture without the
    // requested settings would mislead.
    if (!control || !err.Ok()) return Fail(RefusedSettingText(*form, split.saved, err));

    // Design mode leaves FileName alone, although ParseArgs asks for a file in both modes.
    if (!options.design) {
        err = control->Set("FileName", Value(options.file));
        if (!err.Ok()) {
            // The property error is what a program would see; this adds why the file could not be
            // opened, if that is known.
            const std::string reason = LastOpenError();
            return Fail("cannot display '" + options.file + "': " + ErrorText(err) +
                        (reason.empty() ? "" : ": " + reason));
        }
    }
    for (const auto& [name, value] : split.runTime) {
        err = control->Set(name, value);
        if (!err.Ok()) return Fail("cannot set " + name + ": " + ErrorText(err));
    }
    // Lets the control handle the messages that the settings left in the queue before its picture
    // is taken.
    host.Pump();
    if (!form->WritePng(options.out, &error)) return Fail("cannot write '" + options.out + "': " + error);
    return 0;
}

}  // namespace

int RunRender(const std::vector<std::string>& args) {
    RenderOptions options;
    const std::string problem = ParseArgs(args, &options);
    if (!problem.empty()) return Fail(problem);
    // The encoding must be in force before Render sets FileName. The path is passed too, because
    // auto depends on the file's bytes.
    UseEncoding(options.encoding, options.file);
    return Render(options);
}

namespace {

constexpr std::string_view kHelp =
    "Writes a PNG of the control showing FILE, as a program would: saved properties first,\n"
    "then FileName, then run-time properties in the order given.\n"
    "\n"
    "  --out PATH.png         where the picture goes (default kvfd.png)\n"
    "  --size WxH             the control's size in pixels, 1 to 4096 each (default 640x400)\n"
    "  --font \"FACE\" POINTS   FontName and FontSize (default \"Courier New\" 10)\n"
    "  --set PROP=VALUE       a property, by name; repeat for more\n"
    "  --encoding E           utf-8, latin1 or auto (auto: utf-8 when all of FILE is valid\n"
    "                         UTF-8 with bytes past ASCII; default latin1)\n"
    "  --design               the control at design time (FILE is not opened)\n";

}  // namespace

const Subcommand kRenderCommand{"render", "FILE ...", kHelp,
                                [](const CommandLine& line) { return RunRender(line.args); }};
