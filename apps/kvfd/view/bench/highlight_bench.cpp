// kvfd_highlight_bench: the timing driver of scripts/bench/highlight.sh (not
// a test). A full screen of the control on FILE, scrolled a line at a time:
// the control's own repaint of each step against the highlighter's work for
// it (the rows read, the matches of PATTERN and the rules placed, painted).
//   kvfd_highlight_bench FILE PATTERN STEPS [RULES] -> highlight_ms control_ms paint_ms lines boxes
// (paint_ms: the highlights painted again over a view that did not change)
// RULES 0 leaves the default rules (ERROR, WARN) out. KVFD_BENCH_SMOOTH=1
// draws smooth text, as the viewer does by default.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "highlight_rules.h"
#include "highlighter.h"
#include "kv16/gdi.h"
#include "kvhost/host.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1920, kHeight = 1080;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: kvfd_highlight_bench FILE PATTERN STEPS [RULES]\n");
        return 2;
    }
    const int steps = std::atoi(argv[3]);
    kvhost::HostConfig config;
    config.screenWidth = kWidth;
    config.screenHeight = kHeight;
    kvhost::Host& host = kvhost::Host::Instance();
    std::string error;
    if (!host.Start(config, &error)) return std::fprintf(stderr, "host: %s\n", error.c_str()), 1;
    const char* smooth = std::getenv("KVFD_BENCH_SMOOTH");
    SetSmoothText(smooth && std::atoi(smooth) != 0 ? TRUE16 : FALSE16);
    kvhost::PropError err;
    kvhost::Control* control = host.CreateForm(kWidth, kHeight, "bench")->CreateControl(
        "Display1", 0, 0, kWidth, kHeight,
        {{"FontName", kvhost::Value(std::string("monospace"))}, {"FontSize", kvhost::Value(int32_t(10))},
         {"ScrollBars", kvhost::Value(int32_t(3))}, {"BorderStyle", kvhost::Value(int32_t(1))},
         {"BevelSize", kvhost::Value(int32_t(2))}},
        &err);
    if (!control || !control->Set("FileName", kvhost::Value(std::string(argv[1]))).Ok()) return 1;
    logscan::CompileError compileError;
    const auto pattern = logscan::Pattern::Compile({argv[2], false, false}, compileError);
    if (!pattern) return std::fprintf(stderr, "pattern: %s\n", compileError.message.c_str()), 1;
    logscan::HighlightRules rules;
    if (argc == 4 || std::atoi(argv[4]) != 0) rules.AddDefaults();
    Highlighter highlighter(*control, &rules, [&] { return Highlighter::CurrentPattern{{pattern}, 1}; });
    host.Pump();
    Clock::duration controlTime{}, highlightTime{}, paintTime{};
    size_t boxes = 0;
    for (int step = 1; step <= steps; ++step) {
        const Clock::time_point start = Clock::now();
        control->Set("TopLineNumber", kvhost::Value(int32_t(step)));  // the control repaints at once
        const Clock::time_point repainted = Clock::now();
        highlighter.Refresh();
        const Clock::time_point highlighted = Clock::now();
        highlighter.Refresh();
        paintTime += Clock::now() - highlighted;
        highlightTime += highlighted - repainted;
        controlTime += repainted - start;
        boxes += highlighter.Boxes().size();
    }
    kvhost::Value rows;
    control->Get("TotalLines", &rows);
    std::printf("%.3f %.3f %.3f %d %zu\n", Ms(highlightTime) / steps, Ms(controlTime) / steps, Ms(paintTime) / steps,
                rows.number,
                boxes / size_t(steps));
    host.Stop();
    return 0;
}
