// Loading through the program's API: setting FileName on a run-mode control
// counts and indexes every line of the file. Bytes per second over files of
// 16 and 256 MB in short (40-byte) and long (4000-byte) lines.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_fixture.h"

namespace {

void BM_Load(benchmark::State& state) {
    const uint64_t megabytes = uint64_t(state.range(0));
    const size_t lineLength = size_t(state.range(1));
    if (const std::string error = benchfixture::StartHost(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const uint64_t bytes = megabytes << 20;
    const std::string path = benchfixture::TextFile(
        "load_" + std::to_string(megabytes) + "MB_" + std::to_string(lineLength) + ".txt", bytes, lineLength);
    if (path.empty()) {
        state.SkipWithError("the text file could not be written");
        return;
    }
    kvhost::Host& host = kvhost::Host::Instance();
    kvhost::Form* form = host.CreateForm(640, 480);
    kvhost::Control* control = form->CreateControl("Load1", 0, 0, 640, 480);
    if (!control) {
        state.SkipWithError("the control could not be created");
        host.DestroyForm(form);
        return;
    }
    for (auto _ : state) {
        if (!control->Set("FileName", kvhost::Value(path)).Ok()) {
            state.SkipWithError("the file did not load");
            break;
        }
    }
    // A load that stopped short would look fast.
    if (uint64_t(benchfixture::NumberOf(*control, "TotalBytes")) != bytes)
        state.SkipWithError("the load did not index the whole file");
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["lines"] = benchfixture::NumberOf(*control, "TotalLines");
    host.DestroyForm(form);
}

BENCHMARK(BM_Load)
    ->Name("Load")
    ->ArgNames({"MB", "line"})
    ->Args({16, 40})
    ->Args({16, 4000})
    ->Args({256, 40})
    ->Args({256, 4000})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
