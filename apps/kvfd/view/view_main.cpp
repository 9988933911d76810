// `kvfd view`: options, start-up, and the PNG when no window can be shown.
#include "view.h"

#include <malloc.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <utility>

#include "common/options.h"
#include "command_table.h"
#include "common/transcript.h"
#include "font_check.h"
#include "kv16/gdi.h"
#include "kv16/screen.h"
#include "kv16/user.h"
#include "render/render.h"
#include "sources/background_turn.h"
#include "sources/transcoder.h"
#include "sdl_frontend.h"
#include "view_options.h"
#include "view_program.h"

namespace {

constexpr const char* kFallbackPng = "kvfd.png";

// The control's code pages, or an encoding the file is transcoded from.
bool ParseViewEncoding(const std::string& name, ViewOptions* o) {
    if (ParseEncoding(name, &o->encoding)) return true;
    if (!kvfd::sources::Transcoder::Known(name)) return false;
    o->transcodeFrom = name;
    return true;
}

// Standard input is read when no file is named and it is a pipe.
bool StdinIsPipe() {
    struct stat info {};
    return ::fstat(0, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

// Empty on success, else what is wrong.
std::string ParseArgs(const std::vector<std::string>& args, ViewOptions* o) {
    o->theme = DesktopTheme();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        const bool hasNext = i + 1 < args.size();
        if (word == "--font") {
            if (i + 2 >= args.size()) return "--font needs a face name and a point size";
            o->fontFace = args[++i];
            if (!ParseInt(args[++i], 1, 200, &o->fontPoints)) return "--font needs a point size, not '" + args[i] + "'";
        } else if (word == "--tabs") {
            if (!hasNext || !ParseInt(args[++i], 0, 255, &o->tabs)) return "--tabs needs a whole number from 0 to 255";
        } else if (word == "--encoding") {
            // Checked before anything is read: a pipe's bytes cannot be read again.
            if (!hasNext) return "--encoding needs utf-8, latin1, auto or an encoding iconv knows";
            if (!ParseViewEncoding(args[++i], o))
                return "--encoding: iconv knows no encoding named '" + args[i] + "' (iconv -l lists them)";
        } else if (word == "--scale") {
            if (!hasNext || !ParseInt(args[++i], 1, 8, &o->scale)) return "--scale needs a whole number from 1 to 8";
        } else if (word == "--size") {
            if (!hasNext || !ParseSize(args[++i], 64, 4096, &o->width, &o->height))
                return "--size needs WIDTHxHEIGHT (64 to 4096 each)";
        } else if (word == "--renderer") {
            if (!hasNext || !ParseRenderer(args[++i], &o->renderer))
                return "--renderer needs surface, software or accelerated";
        } else if (word == "--follow") {
            o->follow = true;
        // Patterns: --search and the rules of highlighting, --literal and --ignore-case for both.
        } else if (word == "--search" || word == "--highlight") {
            if (!hasNext) return word + " needs a pattern";
            if (word == "--search") o->search = args[++i];
            else o->highlights.push_back(args[++i]);
        } else if (word == "--literal") {
            o->pattern.literal = true;
        } else if (word == "--ignore-case") {
            o->pattern.ignoreCase = true;
        } else if (word == "--filter") {
            // The results view.
            if (!hasNext || args[i + 1].empty()) return "--filter needs a pattern";
            o->filter = args[++i];
        } else if (word == "--theme") {
            if (!hasNext || !ParseTheme(args[++i], &o->theme)) return "--theme needs light or dark";
        } else if (word == "--crisp") {
            o->crisp = true;
        } else if (word == "--transcript" || word == "--snapshot") {
            if (!hasNext) return word + " needs a path";
            (word == "--transcript" ? o->transcript : o->snapshot) = args[++i];
        } else if (const std::string wrong = TakeFileWord(word, &o->file); !wrong.empty()) {
            return wrong;
        }
    }
    return "";
}

// A system colour (a negative number) in the host's hexadecimal notation.
std::string HostNumber(int32_t value) {
    if (value >= 0) return std::to_string(value);
    char hex[16];
    std::snprintf(hex, sizeof hex, "&H%08X", unsigned(value));
    return hex;
}

// The control as the viewer would show it, written by `kvfd render`.
int WriteFallbackPng(const ViewOptions& o, const std::string& why) {
    std::fprintf(stderr, "kvfd: %s; writing %s instead\n", why.c_str(), kFallbackPng);
    if (o.file.empty()) return Fail("view needs a FILE to draw without a display");
    std::vector<std::string> args = {o.file, "--out", kFallbackPng, "--size",
                                     std::to_string(o.width) + "x" + std::to_string(o.height),
                                     "--font", o.fontFace, std::to_string(o.fontPoints), "--encoding",
                                     EncodingName(o.encoding)};
    for (const auto& [name, value] : ViewerControlLook(o)) {
        args.push_back("--set");
        args.push_back(name + "=" + HostNumber(value));
    }
    const int status = RunRender(args);
    if (status == 0) std::printf("kvfd: wrote %s\n", std::filesystem::absolute(kFallbackPng).c_str());
    return status;
}

// The face asked for when it is installed, else the monospace one, said so.
void UseInstalledFont(FontCheck& check, ViewOptions* o) {
    if (check.Installed()) return;
    std::fprintf(stderr, "kvfd: font '%s' is not installed; showing the monospace face\n", o->fontFace.c_str());
    o->fontFace = "monospace";
}

int RunWindow(const ViewOptions& o, SdlFrontend& frontend) {
    Transcript transcript(nullptr);
    if (!o.transcript.empty() && !transcript.CopyTo(o.transcript))
        return Fail("cannot write the transcript '" + o.transcript + "'");
    Transcript* lines = o.transcript.empty() ? nullptr : &transcript;
    // One write for all a wake-up wrote (a followed reload writes four lines), when the viewer waits.
    if (lines) lines->HoldLines();
    ViewerProgram program(o, lines);
    std::string error;
    if (!program.Start(o.width, o.height, &error)) return Fail("cannot start the host: " + error);
    program.OnTitle([&frontend](const std::string& title) { frontend.SetTitle(title); });
    program.OnBusy([&frontend] { frontend.KeepPresenting(); });
    program.OnDragWait([&frontend](uint32_t ms) { frontend.WaitFor(ms); }, SdlFrontend::kFrameMs);
    FrontendEvents events = program.Events();
    if (lines) {
        events.copied = [lines](const std::string& ansi) { lines->Line(ClipboardLine(ansi)); };
        events.beeped = [lines] { lines->Line(BeepLine()); };
        events.caughtUp = [lines](unsigned n) { lines->Line("idle " + std::to_string(n)); };
        events.waiting = [lines] { lines->Flush(); };
    }
    // The viewer's own scans of the file (its line count, its encoding
    // check) start once the first frame is out: before it they slow its load
    // and its paint.
    auto beforeFirstFrame = std::make_unique<kvfd::sources::ForegroundLoad>();
    frontend.AfterFirstFrame([&beforeFirstFrame] { beforeFirstFrame.reset(); });
    frontend.Attach(std::move(events));
    program.WakeOnFileNews(frontend.FileNewsWaker());
    if (!o.file.empty()) program.Open(o.file);

    program.Run();

    int status = 0;
    if (!o.snapshot.empty()) {
        PumpMessages();
        const ScreenView screen = GetScreen();
        const RECT all{0, 0, int16_t(screen.width), int16_t(screen.height)};
        if (!WriteScreenPng(o.snapshot, all, &error)) status = Fail("cannot write '" + o.snapshot + "': " + error);
    }
    program.Stop();
    frontend.AfterFirstFrame(nullptr);
    frontend.Detach();
    return status;
}

int RunView(const CommandLine& line) {
    // Worker threads' large buffers (the loads', the counts', the scans') go
    // back to the system when freed: glibc otherwise raises its mmap threshold
    // after the first such free and keeps later ones in its heaps, tens of MB
    // held by a viewer at rest.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    ViewOptions options;
    const std::string problem = ParseArgs(line.args, &options);
    if (!problem.empty()) return Fail(problem);
    if (options.file.empty() && StdinIsPipe()) options.file.push_back('-');  // standard input
    FontCheck fontCheck(options.fontFace);  // while SDL connects to the display
    std::string why;
    if (!SdlFrontend::DisplayAvailable(&why)) {
        UseInstalledFont(fontCheck, &options);
        return WriteFallbackPng(options, why);
    }
    SdlFrontend frontend;
    // The title names the file once it is open.
    const std::string title = options.file.empty() ? "kvfd - no file" : "kvfd";
    const bool opened = frontend.Open(title, options.width, options.height, options.scale, options.renderer, &why);
    UseInstalledFont(fontCheck, &options);
    if (!opened) return WriteFallbackPng(options, why);
    return RunWindow(options, frontend);
}

constexpr std::string_view kOptionsHelp =
    "Shows FILE in a window (drop another file on it to open that one); without a display,\n"
    "writes the control as the window would show it to kvfd.png. FILE may be - (standard\n"
    "input, also read when a pipe gives it and no FILE is named), a FIFO, or a .gz .bz2 .xz\n"
    ".zst .lz4 file (decompressed while it is shown).\n"
    "\n"
    "  --font \"FACE\" POINTS   the control's font, an installed face (default: the system's\n"
    "                         monospace face, 10 points)\n"
    "  --tabs N               tab stops every N columns, 0 to show tabs as glyphs (default 8)\n"
    "  --encoding E           utf-8, latin1, auto, or an encoding iconv knows (default: utf-8\n"
    "                         when the whole file is valid UTF-8, UTF-16 by its mark or its\n"
    "                         NULs, else as guessed, else windows-1252)\n"
    "  --scale N              each screen pixel shown as N x N, 1 to 8 (default 1)\n"
    "  --size WxH             the screen in pixels, 64 to 4096 each (default 800x560)\n"
    "  --transcript PATH      a line for each event, copy, beep and status change\n"
    "  --snapshot PATH.png    the screen on exit; F12 writes PATH-1.png, PATH-2.png, ...\n"
    "  --follow               keep the view at the end while the file grows (F, or End twice)\n"
    "  --renderer R           surface, software (both without GL) or accelerated (default surface)\n"
    "  --search PATTERN       the first view on the first match (as less's +/PATTERN)\n"
    "  --filter PATTERN       open the results view: every line that matches PATTERN\n"
    "  --literal              patterns are literal text, not regular expressions (Ctrl+R)\n"
    "  --ignore-case          patterns match any case, Unicode letters folded\n"
    "  --highlight 'P=COLOUR' tint the lines that match the regular expression P (a colour\n"
    "                         name or #RRGGBB); before the rules file and the defaults\n\n"
    "  --theme T              light (the desktop's window colours) or dark (default: the desktop's\n"
    "                         preference, from GTK_THEME or GTK 3's settings.ini, else light)\n"
    "  --crisp                glyphs without anti-aliasing or fallback faces, as kvfd render draws\n";

// The options, then the keys as the command table has them.
const std::string& ViewHelp() {
    static const std::string help = std::string(kOptionsHelp) + "\nKeys:\n" + KeyHelpText();
    return help;
}

}  // namespace

const Subcommand kViewCommand{"view", "[FILE] ...", ViewHelp(), RunView};
