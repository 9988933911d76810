// Cost of a scroll step (the immediate repaint) and of a full paint on files
// of 1,000 and of 1,000,000 lines: both draw the visible rows only, so the
// time per step must come out the same for the two files.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_fixture.h"
#include "kv16/user.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr size_t kLineLength = 40;
// Steps go down this many lines from the middle of the file and back up,
// so the view never meets either end (which would beep, not scroll).
constexpr int32_t kBounce = 256;

// A run-mode control with both scroll bars showing the file, its top line
// in the middle of the file, painted.
struct ShownFile {
    kvhost::Form* form = nullptr;
    kvhost::Control* control = nullptr;
    int32_t middle = 0;
    std::string error;

    explicit ShownFile(int32_t lines) : middle(lines / 2) {
        if (error = benchfixture::StartHost(); !error.empty()) return;
        const std::string path = benchfixture::TextFile("lines_" + std::to_string(lines) + ".txt",
                                                        uint64_t(lines) * kLineLength, kLineLength);
        if (path.empty()) {
            error = "the text file could not be written";
            return;
        }
        kvhost::Host& host = kvhost::Host::Instance();
        form = host.CreateForm(kWidth, kHeight);
        control = form->CreateControl("Paint1", 0, 0, kWidth, kHeight,
                                      {{"FontName", kvhost::Value("Courier New")},
                                       {"FontSize", kvhost::Value(10)},
                                       {"ScrollBars", kvhost::Value(3)}});
        if (!control || !control->Set("FileName", kvhost::Value(path)).Ok() ||
            benchfixture::NumberOf(*control, "TotalLines") != lines ||
            !control->Set("TopLineNumber", kvhost::Value(middle)).Ok()) {
            error = "the file is not shown";
            return;
        }
        host.Pump();
    }
    ~ShownFile() {
        if (form) kvhost::Host::Instance().DestroyForm(form);
    }
    HWND Window() const { return control->Window(); }
};

void ByTopLineNumber(ShownFile& shown, int32_t top, int32_t) {
    shown.control->Set("TopLineNumber", kvhost::Value(top));
}

void ByScrollMessage(ShownFile& shown, int32_t, int32_t direction) {
    SendMessage(shown.Window(), WM_VSCROLL, direction > 0 ? SB_LINEDOWN : SB_LINEUP, 0);
}

template <void (*Step)(ShownFile&, int32_t top, int32_t direction)>
void BM_ScrollStep(benchmark::State& state) {
    const int32_t lines = int32_t(state.range(0));
    ShownFile shown(lines);
    if (!shown.error.empty()) {
        state.SkipWithError(shown.error.c_str());
        return;
    }
    int32_t top = shown.middle, direction = 1;
    for (auto _ : state) {
        if (top == shown.middle + kBounce) direction = -1;
        if (top == shown.middle) direction = 1;
        top += direction;
        Step(shown, top, direction);
    }
    if (benchfixture::NumberOf(*shown.control, "TopLineNumber") != top)
        state.SkipWithError("the view did not follow the steps");
    state.counters["lines"] = lines;
}

void BM_FullPaint(benchmark::State& state) {
    const int32_t lines = int32_t(state.range(0));
    ShownFile shown(lines);
    if (!shown.error.empty()) {
        state.SkipWithError(shown.error.c_str());
        return;
    }
    kvhost::Host& host = kvhost::Host::Instance();
    for (auto _ : state) {
        InvalidateRect(shown.Window(), nullptr, TRUE16);
        host.Pump();
    }
    state.counters["lines"] = lines;
}

BENCHMARK(BM_ScrollStep<ByTopLineNumber>)
    ->Name("Step/TopLineNumber")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollStep<ByScrollMessage>)
    ->Name("Step/ScrollMessage")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullPaint)->Name("FullPaint")->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
