// kvfd_perf: the timing driver of scripts/bench.sh. It generates the bench
// files and times loads and searches through the program's API, printing
// one line of figures for the script to read.
//   kvfd_perf gen log|short|long|crlf PATH BYTES
//   kvfd_perf load PATH                       -> seconds lines bytes peak_kb
//   kvfd_perf reload PATH                     -> the same for a second load in the process
//   kvfd_perf search PATH PATTERN FINDCASE    -> seconds selstart sellength peak_kb
//   kvfd_perf steps PATH PATTERN COUNT        -> seconds_per_step last_selstart peak_kb
//   kvfd_perf floor PATH [BLOCK_KB]           -> seconds line_feeds (the read floor: pread of
//                                                blocks of BLOCK_KB, 64 unless given, on the
//                                                threads a load of PATH would use)
//   kvfd_perf mapped PATH                     -> seconds line_feeds (the floor of a mapped reader)
//   kvfd_perf touch PATH                      -> cold_seconds hot_seconds table_bytes (fresh memory
//                                                of the size of PATH's line table touched on
//                                                those threads, see fresh_touch.h)
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "fresh_touch.h"
#include "kvhost/host.h"
#include "read_floor.h"

namespace {

using Clock = std::chrono::steady_clock;

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// ---- generated files: deterministic text ----------------------------------

struct Random {
    uint64_t state;
    uint64_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    unsigned Below(unsigned n) { return unsigned(Next() % n); }
};

const char* const kWords[] = {"the", "request", "was", "served", "from", "cache", "and", "took", "longer",
                              "than", "expected", "worker", "queue", "item", "user", "session", "closed",
                              "opened", "retry", "after", "timeout", "connection", "reset", "by", "peer",
                              "config", "loaded", "value", "for", "key", "missing", "default", "used"};
const char* const kLevels[] = {"INFO ", "DEBUG", "WARN ", "ERROR"};

void AppendNumber(std::string& out, unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*u", digits, value);
    out += text;
}

// A log line of about 100 bytes: time, level, worker, words, a request id.
void LogLine(Random& r, std::string& out, const char* ending) {
    out += "2026-12-23T";
    AppendNumber(out, r.Below(24), 2);
    out += ':';
    AppendNumber(out, r.Below(60), 2);
    out += ':';
    AppendNumber(out, r.Below(60), 2);
    out += '.';
    AppendNumber(out, r.Below(1000), 3);
    out += "Z ";
    out += kLevels[r.Below(4)];
    out += " worker-";
    AppendNumber(out, r.Below(16), 2);
    for (unsigned words = 5 + r.Below(6); words > 0; --words) {
        out += ' ';
        out += kWords[r.Below(sizeof kWords / sizeof *kWords)];
    }
    out += " id=";
    AppendNumber(out, r.Below(1000000), 6);
    out += ending;
}

void WordLine(Random& r, std::string& out, size_t length) {
    const size_t start = out.size();
    while (out.size() - start + 1 < length) {
        out += kWords[r.Below(sizeof kWords / sizeof *kWords)];
        out += ' ';
    }
    out += '\n';
}

void ShortLine(Random& r, std::string& out) {
    for (unsigned k = r.Below(8); k > 0; --k) out += char('a' + r.Below(26));
    out += '\n';
}

int Generate(const std::string& kind, const char* path, uint64_t bytes) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return std::perror(path), 2;
    Random r{0x9E3779B97F4A7C15ull ^ std::hash<std::string>{}(kind)};
    std::string block;
    for (uint64_t written = 0; written < bytes;) {
        block.clear();
        while (block.size() < (size_t(1) << 20)) {
            if (kind == "log") LogLine(r, block, "\n");
            else if (kind == "crlf") LogLine(r, block, "\r\n");
            else if (kind == "short") ShortLine(r, block);
            else WordLine(r, block, 80000 + r.Below(40000));
        }
        const size_t part = size_t(std::min<uint64_t>(block.size(), bytes - written));
        if (std::fwrite(block.data(), 1, part, file) != part) return std::perror(path), 2;
        written += part;
    }
    return std::fclose(file) == 0 ? 0 : 2;
}

// ---- loads and searches through the host ----------------------------------

int32_t Number(kvhost::Control& control, const char* name) {
    kvhost::Value value;
    return control.Get(name, &value).Ok() ? value.number : -1;
}

kvhost::Control* ShowFile(const char* path, double* loadSeconds) {
    kvhost::Host& host = kvhost::Host::Instance();
    std::string error;
    if (!host.Start(kvhost::HostConfig{}, &error)) {
        std::fprintf(stderr, "kvfd_perf: host: %s\n", error.c_str());
        return nullptr;
    }
    kvhost::Control* control = host.CreateForm(640, 480)->CreateControl("Display1", 0, 0, 640, 480);
    if (!control) return nullptr;
    const Clock::time_point start = Clock::now();
    const kvhost::PropError err = control->Set("FileName", kvhost::Value(std::string(path)));
    *loadSeconds = Since(start);
    if (!err.Ok()) {
        std::fprintf(stderr, "kvfd_perf: %s: error %d %s\n", path, err.number, err.text.c_str());
        return nullptr;
    }
    return control;
}

int Load(const char* path, bool again) {
    double seconds = 0;
    kvhost::Control* control = ShowFile(path, &seconds);
    if (!control) return 2;
    if (again) {
        const Clock::time_point start = Clock::now();
        if (!control->Set("FileName", kvhost::Value(std::string(path))).Ok()) return 2;
        seconds = Since(start);
    }
    std::printf("%.6f %d %d %ld\n", seconds, Number(*control, "TotalLines"), Number(*control, "TotalBytes"),
                PeakKilobytes());
    return 0;
}

// The file shown with FindCase set, ready for searches.
kvhost::Control* ShowFileToSearch(const char* path, int findCase) {
    double loadSeconds = 0;
    kvhost::Control* control = ShowFile(path, &loadSeconds);
    return control && control->Set("FindCase", kvhost::Value(findCase)).Ok() ? control : nullptr;
}

// Sets FindString and adds the search's time to *seconds.
bool TimedFind(kvhost::Control& control, const char* pattern, double* seconds) {
    const Clock::time_point start = Clock::now();
    const bool ok = control.Set("FindString", kvhost::Value(std::string(pattern))).Ok();
    *seconds += Since(start);
    return ok;
}

int Search(const char* path, const char* pattern, int findCase) {
    kvhost::Control* control = ShowFileToSearch(path, findCase);
    double seconds = 0;
    if (!control || !TimedFind(*control, pattern, &seconds)) return 2;
    std::printf("%.6f %d %d %ld\n", seconds, Number(*control, "SelStart"), Number(*control, "SelLength"),
                PeakKilobytes());
    return 0;
}

// Find Next as the dialog does it: one byte on from the last hit, again.
// Only the searches are timed (moving SelStart repaints the control).
int Steps(const char* path, const char* pattern, int count) {
    kvhost::Control* control = ShowFileToSearch(path, 1);
    if (!control) return 2;
    double seconds = 0;
    for (int k = 0; k < count; ++k) {
        if (k > 0 && !control->Set("SelStart", kvhost::Value(Number(*control, "SelStart") + 1)).Ok()) return 2;
        if (!TimedFind(*control, pattern, &seconds)) return 2;
        if (Number(*control, "SelLength") == 0) return std::fprintf(stderr, "kvfd_perf: ran out of hits\n"), 2;
    }
    std::printf("%.9f %d %ld\n", seconds / count, Number(*control, "SelStart"), PeakKilobytes());
    return 0;
}

// The threads a load takes: one per 4 MB, up to the cores the process may
// use and 16.
unsigned LoadThreadsFor(const char* path) {
    struct stat info {};
    cpu_set_t set;
    CPU_ZERO(&set);
    const unsigned cores = sched_getaffinity(0, sizeof set, &set) == 0 ? unsigned(CPU_COUNT(&set)) : 1;
    const unsigned perSize = ::stat(path, &info) == 0 ? unsigned(info.st_size >> 22) : 1;
    return std::clamp(perSize, 1u, std::clamp(cores, 1u, 16u));
}

int PrintFloor(const char* path, const FloorResult& floor) {
    if (!floor.ok) return std::fprintf(stderr, "kvfd_perf: %s: could not be read\n", path), 2;
    std::printf("%.6f %llu\n", floor.seconds, static_cast<unsigned long long>(floor.lineFeeds));
    return 0;
}

// The line table a load of PATH has (four bytes a line feed and three
// entries more), its lines counted first and not timed.
int Touch(const char* path) {
    const FloorResult counted = MeasureReadFloor(path, 1, size_t(1) << 20);
    if (!counted.ok) return std::fprintf(stderr, "kvfd_perf: %s: could not be read\n", path), 2;
    const size_t tableBytes = (counted.lineFeeds + 3) * 4;
    const FreshTouch touch = MeasureFreshTouch(tableBytes, LoadThreadsFor(path));
    if (touch.hot < 0) return std::fprintf(stderr, "kvfd_perf: no memory for %zu bytes\n", tableBytes), 2;
    std::printf("%.6f %.6f %zu\n", touch.cold, touch.hot, tableBytes);
    return 0;
}

// The commands that do not start the host.
int RunAlone(const std::vector<std::string>& args, char** argv) {
    if ((args.size() == 2 || args.size() == 3) && args[0] == "floor") {
        const long blockKb = args.size() == 3 ? std::atol(argv[3]) : 64;
        if (blockKb <= 0 || blockKb % 64 != 0) return std::fprintf(stderr, "kvfd_perf: blocks are a multiple of 64 KB\n"), 2;
        return PrintFloor(argv[2], MeasureReadFloor(argv[2], LoadThreadsFor(argv[2]), size_t(blockKb) << 10));
    }
    if (args.size() == 2 && args[0] == "mapped") return PrintFloor(argv[2], MeasureMappedFloor(argv[2], LoadThreadsFor(argv[2])));
    if (args.size() == 2 && args[0] == "touch") return Touch(argv[2]);
    if (args.size() == 4 && args[0] == "gen") return Generate(args[1], argv[3], std::strtoull(argv[4], nullptr, 10));
    return -1;
}

int Run(const std::vector<std::string>& args, char** argv) {
    if (args.size() == 2 && (args[0] == "load" || args[0] == "reload")) return Load(argv[2], args[0] == "reload");
    if (args.size() == 4 && args[0] == "search") return Search(argv[2], argv[3], std::atoi(argv[4]));
    if (args.size() == 4 && args[0] == "steps") return Steps(argv[2], argv[3], std::atoi(argv[4]));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (const int status = RunAlone(args, argv); status >= 0) return status;
    // The forms go before the program ends, as a program's own exit would have them.
    const int status = Run(args, argv);
    if (kvhost::Host::Instance().Running()) kvhost::Host::Instance().Stop();
    if (status >= 0) return status;
    std::fprintf(stderr, "usage: kvfd_perf gen KIND PATH BYTES | load PATH | reload PATH | search PATH PATTERN FINDCASE | "
                         "steps PATH PATTERN COUNT | floor PATH [BLOCK_KB] | mapped PATH | touch PATH\n");
    return 2;
}
