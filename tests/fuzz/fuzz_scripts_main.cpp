// kvfd_fuzz_scripts: runs generated session scripts in this process under
// the session checks.
//   --seconds S        run seeds for S seconds (default 10)
//   --count N          or N seeds
//   --seed N           first seed (default: from the clock; always printed)
//   --keep PATH        each script is written there before it runs, so a
//                      crash leaves it behind; a failing one stays there
//   --print SEED       print the script of SEED (with its options line)
//   --check FILE       run one script file (a `# kvfd run ...` first line
//                      gives its options); exit 1 when a check fails
//   --session-seconds S  a session still running after S seconds (default
//                      60, 240 in the sanitizer build) counts as hanging
//   --minimise FILE --out PATH
//                      shrink a failing script file to the lines it needs
// Generated scripts name their files relative to tests/scripts, where the
// program therefore runs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "minimise.h"
#include "script_session.h"
#include "seeded_scripts.h"

namespace {

using namespace kvfuzz;

// Longer than any sane session; a script still running then hangs. The
// sanitizer build runs scripts with many nested dialogs (many windows)
// some twenty times slower.
#ifdef KVFD_SLOW_BUILD
unsigned sessionSeconds = 240;
#else
unsigned sessionSeconds = 60;
#endif

struct Options {
    double seconds = 10;
    long long count = -1;
    uint64_t seed = 0;
    bool seedGiven = false;
    std::string keep, check, minimise, out;
    long long print = -1;
};

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (arg == "--seconds") o->seconds = std::atof(value);
        else if (arg == "--count") o->count = std::atoll(value);
        else if (arg == "--seed") o->seed = std::strtoull(value, nullptr, 0), o->seedGiven = true;
        else if (arg == "--keep") o->keep = value;
        else if (arg == "--print") o->print = std::atoll(value);
        else if (arg == "--check") o->check = value;
        else if (arg == "--minimise") o->minimise = value;
        else if (arg == "--out") o->out = value;
        else if (arg == "--session-seconds") sessionSeconds = unsigned(std::atoi(value));
        else return false;
    }
    return true;
}

// A failed check, or a script the generator should not have written.
std::string Verdict(const SessionResult& r) {
    if (!r.fault.empty()) return r.fault;
    if (IsSyntaxError(r.errors)) return "malformed script: " + r.errors;
    return {};
}

bool ReadText(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::fprintf(stderr, "kvfd_fuzz_scripts: cannot read %s\n", path.c_str()), false;
    std::stringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

int CheckFile(const std::filesystem::path& outputDir, const std::string& path) {
    std::string text;
    if (!ReadText(path, &text)) return 2;
    const SessionResult r = RunSessionTwice(text, ConfigOfScript(text), outputDir);
    std::fputs(r.transcript.c_str(), stdout);
    std::fputs(r.errors.c_str(), stderr);
    const std::string verdict = Verdict(r);
    if (verdict.empty()) return 0;
    std::fprintf(stderr, "kvfd_fuzz_scripts: %s\n", verdict.c_str());
    return 1;
}

int MinimiseFile(const std::filesystem::path& outputDir, const std::string& path, const std::string& out) {
    std::string text;
    if (!ReadText(path, &text)) return 2;
    const FailureTest fails = [&](const std::string& script) {
        return !Verdict(RunSessionTwice(script, ConfigOfScript(script), outputDir)).empty();
    };
    if (!FailsInChild(fails, text, sessionSeconds)) {
        std::fprintf(stderr, "kvfd_fuzz_scripts: %s does not fail\n", path.c_str());
        return 1;
    }
    const std::string small = MinimiseScript(text, fails, sessionSeconds);
    std::ofstream(out, std::ios::binary | std::ios::trunc) << small;
    std::printf("kvfd_fuzz_scripts: %s shrank to %s\n", path.c_str(), out.c_str());
    return 0;
}

void Keep(const std::string& path, const std::string& text) {
    if (!path.empty()) std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        std::fprintf(stderr, "usage: kvfd_fuzz_scripts [--seconds S | --count N] [--seed N] [--keep PATH] | "
                             "--print SEED | --check FILE | --minimise FILE --out PATH\n");
        return 2;
    }
    // Paths given on the command line are taken before moving to the scripts' folder.
    for (std::string* path : {&o.keep, &o.check, &o.minimise, &o.out})
        if (!path->empty()) *path = std::filesystem::absolute(*path).string();
    const std::filesystem::path outputDir = EnterScriptFolder("kvfd_fuzz_");
    struct Cleanup {
        std::filesystem::path dir;
        ~Cleanup() { std::filesystem::remove_all(dir); }
    } cleanup{outputDir};

    if (o.print >= 0) {
        const SeededScript s = ScriptOfSeed(uint64_t(o.print));
        std::fputs(ReproductionText(s.text, s.config).c_str(), stdout);
        return 0;
    }
    if (!o.check.empty()) return CheckFile(outputDir, o.check);
    if (!o.minimise.empty()) return o.out.empty() ? 2 : MinimiseFile(outputDir, o.minimise, o.out);

    if (!o.seedGiven) o.seed = uint64_t(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000007u;
    std::printf("kvfd_fuzz_scripts: seeds from %llu (reproduce one with --print SEED)\n",
                static_cast<unsigned long long>(o.seed));
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    long long ran = 0, completed = 0;
    for (uint64_t seed = o.seed;; ++seed, ++ran) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (o.count >= 0 ? ran >= o.count : elapsed >= o.seconds) break;
        const SeededScript s = ScriptOfSeed(seed);
        Keep(o.keep, ReproductionText(s.text, s.config));
        ArmWatchdog(sessionSeconds, "seed " + std::to_string(seed));
        const SessionResult r = RunSession(s.text, s.config, outputDir);
        DisarmWatchdog();
        if (const std::string verdict = Verdict(r); !verdict.empty()) {
            std::printf("kvfd_fuzz_scripts: seed %llu failed: %s\n", static_cast<unsigned long long>(seed), verdict.c_str());
            return 1;
        }
        if (r.status != 2) ++completed;
    }
    if (!o.keep.empty()) std::filesystem::remove(o.keep);
    std::printf("kvfd_fuzz_scripts: %lld scripts, %lld ran to their end, no failure\n", ran, completed);
    return 0;
}
