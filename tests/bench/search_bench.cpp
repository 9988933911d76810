// Scan throughput over a 64 MB file of text lines for a pattern that does not
// occur, so that every byte is scanned; fast scan against the byte-by-byte one.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "../search/adversarial_texts.h"
#include "../search/memory_scan_source.h"
#include "search/scan.h"
#include "search/scan_reference.h"

namespace {

// Words of random small letters, capitalised now and then, in lines of
// 40 to 120 bytes ending with CR LF.
const std::string& TextFile() {
    static const std::string text = [] {
        const size_t size = size_t(64) << 20;
        std::mt19937 random(2024);
        std::uniform_int_distribution<int> letter('a', 'z'), wordLength(1, 9), lineLength(40, 120);
        std::string content;
        content.reserve(size + 200);
        while (content.size() < size) {
            size_t lineEnd = content.size() + size_t(lineLength(random));
            while (content.size() < lineEnd) {
                int length = wordLength(random);
                for (int k = 0; k < length; ++k) {
                    char c = char(letter(random));
                    content += (k == 0 && random() % 8 == 0) ? char(c - 0x20) : c;
                }
                content += ' ';
            }
            content += "\r\n";
        }
        content.resize(size);
        return content;
    }();
    return text;
}

template <ScanResult (*Scan)(const ScanRequest&, ScanSource&, BYTE*)>
void BM_RarePattern(benchmark::State& state) {
    static const std::string pattern = "quixotiq";
    const bool caseSensitive = state.range(0) != 0;
    MemoryScanSource source(TextFile());
    std::vector<BYTE> buffer(static_cast<size_t>(kSearchChunkSize));
    ScanRequest request{reinterpret_cast<const BYTE*>(pattern.data()), WORD(pattern.size()),
                        caseSensitive, 0, source.TotalBytes(), 0};
    for (auto _ : state) {
        ScanResult result = Scan(request, source, buffer.data());
        benchmark::DoNotOptimize(result);
        if (result.found) state.SkipWithError("the pattern occurs in the text");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * source.TotalBytes());
    state.SetLabel(caseSensitive ? "case-sensitive" : "folded");
}

BENCHMARK(BM_RarePattern<ScanForward>)->Name("Scan/fast")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RarePattern<ScanForwardReference>)
    ->Name("Scan/reference")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The fast scan over 64 MB of the texts that defeat a candidate filter (every
// position a candidate, periodic patterns in periodic text): a miss, so the
// whole text is scanned through the filter, its refinement or Two-Way.
void BM_Adversarial(benchmark::State& state) {
    static const std::vector<AdversarialCase> cases = AdversarialCases(size_t(64) << 20);
    const AdversarialCase& c = cases[size_t(state.range(0))];
    MemoryScanSource source(c.text);
    std::vector<BYTE> buffer(static_cast<size_t>(kSearchChunkSize));
    const ScanRequest request{reinterpret_cast<const BYTE*>(c.pattern.data()), WORD(c.pattern.size()),
                              c.caseSensitive, 0, source.TotalBytes(), 0};
    for (auto _ : state) {
        ScanResult result = ScanForward(request, source, buffer.data());
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * source.TotalBytes());
    state.SetLabel(c.name);
}

BENCHMARK(BM_Adversarial)
    ->Name("Scan/adversarial")
    ->DenseRange(0, int(AdversarialCases(1).size()) - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
