// libFuzzer target: the fuzzer's bytes choose the script through the same
// grammar as the seeded generator, so every input is a valid script; a
// failed session check aborts, as a crash would.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "script_session.h"
#include "seeded_scripts.h"

namespace {

class ProvidedChoices : public kvfuzz::ChoiceSource {
public:
    explicit ProvidedChoices(FuzzedDataProvider& data) : data_(data) {}
    uint32_t Below(uint32_t n) override { return data_.ConsumeIntegralInRange<uint32_t>(0, n - 1); }
    bool Exhausted() const override { return data_.remaining_bytes() == 0; }

private:
    FuzzedDataProvider& data_;
};

std::filesystem::path outputDir;

}  // namespace

// On the first input, not at start: with -jobs the parent only runs the
// workers and writes their logs where it was started. The folder (snapshots,
// large files) goes when the run ends; a crash leaves it behind.
void EnterScriptFolderOnce() {
    static const bool entered = [] {
        outputDir = kvfuzz::EnterScriptFolder("kvfd_libfuzzer_");
        std::atexit([] { std::filesystem::remove_all(outputDir); });
        return true;
    }();
    (void)entered;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    EnterScriptFolderOnce();
    FuzzedDataProvider data(bytes, size);
    ProvidedChoices choices(data);
    const kvhost::HostConfig config = kvfuzz::ChooseConfig(choices);
    const std::string script =
        kvfuzz::GenerateScript(kvfuzz::VocabularyFor(config), choices, kvfuzz::kCommandsPerScript);
    // fuzz.sh turns a crashing input back into its script this way.
    if (const char* keep = std::getenv("KVFD_FUZZ_SCRIPT_OUT"))
        std::ofstream(keep, std::ios::binary | std::ios::trunc) << kvfuzz::ReproductionText(script, config);
    const kvfuzz::SessionResult r = kvfuzz::RunSession(script, config, outputDir);
    if (!r.fault.empty() || kvfuzz::IsSyntaxError(r.errors)) {
        std::fprintf(stderr, "kvfd fuzz: %s%s\n%s", r.fault.c_str(), r.errors.c_str(),
                     kvfuzz::ReproductionText(script, config).c_str());
        std::abort();
    }
    return 0;
}
