/*
 * Runs a script in this process and turns whatever it leaves behind into a fault text. RunSession
 * counts live platform objects before and after the run and collects the transcript and errors in
 * memory streams; RunSessionTwice compares two such runs once window handles are cut out. The
 * counts are process-wide, so sessions must run one after another, each from a reset clipboard and
 * colour scheme. EnterScriptFolder has to come before them, because script file names are relative
 * to the current directory. ArmWatchdog and DisarmWatchdog go around a session to limit its time.
 */
#include "script_session.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>
#include <unistd.h>

#include "kv16/gdi.h"
#include "kv16/kernel.h"
#include "kv16/testing.h"
#include "kv16/user.h"
#include "large_files.h"
#include "script_grammar.h"
#include "run/script_runner.h"

namespace kvfuzz {
namespace {

// Platform state that outlives a host: the clipboard's block and the colour scheme.
void ResetPlatformState() {
    if (OpenClipboard(0)) {
        EmptyClipboard();
        CloseClipboard();
    }
    ResetSysColors();
}

struct Live {
    size_t blocks, gdiObjects, files;
    static Live Now() { return {GlobalLiveBlocks(), GdiLiveObjects(), OpenFileCount()}; }
};

std::string Compare(const Live& before, const Live& after) {
    std::string fault;
    // A change in either direction is a fault. 3 blocks before and 5 after append "live global
    // blocks 3 -> 5; ", equal counts append nothing.
    auto check = [&](const char* what, size_t b, size_t a) {
        if (a != b) fault += std::string(what) + " " + std::to_string(b) + " -> " + std::to_string(a) + "; ";
    };
    check("live global blocks", before.blocks, after.blocks);
    check("live GDI objects", before.gdiObjects, after.gdiObjects);
    check("open files", before.files, after.files);
    return fault;
}

// The text written to a memory stream, closed.
struct MemoryFile {
    // data and size are declared before file: initialised after it, they would overwrite what
    // open_memstream stored in them. The stream keeps their addresses, so the object must stay
    // where it was made.
    char* data = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&data, &size);
    std::string Take() {
        // Closing brings data and size up to date and leaves the buffer to the caller to free, so
        // Take can be called once.
        std::fclose(file);
        std::string text(data, size);
        std::free(data);
        return text;
    }
};

char watchdogLabel[256];

void WatchdogFired(int) {
    const char head[] = "\nkvfd fuzz: a session did not end in time: ";
    // A signal handler may use write and _exit but not stdio or the heap, which the interrupted
    // session may be in the middle of using.
    [[maybe_unused]] ssize_t n = write(2, head, sizeof head - 1);
    n = write(2, watchdogLabel, strlen(watchdogLabel));
    n = write(2, "\n", 1);
    _exit(3);
}

// The first host of a process makes what the platform keeps for good (a
// stock object, a cached block); sessions are measured from after it.
void WarmUpOnce() {
    static const bool warm = [] {
        kvhost::Host& host = kvhost::Host::Instance();
        std::string error;
        if (host.Start(kvhost::HostConfig{}, &error)) host.Stop();
        return true;
    }();
    (void)warm;
}

}  // namespace

SessionResult RunSession(const std::string& script, const kvhost::HostConfig& config,
                         const std::filesystem::path& outputDir) {
    WarmUpOnce();
    ResetPlatformState();
    const Live before = Live::Now();
    MemoryFile out, errors;
    SessionResult r;
    {
        // The inner scope ends the large-file session before the objects are counted again.
        const LargeFileSession large(outputDir / "large", ChangesOf(script));
        std::istringstream in(large.Resolve(script));
        r.status = RunScriptSession(in, config, out.file, outputDir, errors.file, kHandlerInputBudget);
    }
    r.transcript = out.Take();
    r.errors = errors.Take();
    // What the script left on the clipboard is not a leak, so it is dropped before the count.
    ResetPlatformState();
    r.fault = Compare(before, Live::Now());
    if (r.status < 0 || r.status > 2) r.fault += "exit status " + std::to_string(r.status) + "; ";
    return r;
}

// Window handles come from counters that run on across the sessions of one
// process; their values are not part of what a script must repeat.
std::string WithoutHandles(const std::string& transcript) {
    std::istringstream in(transcript);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        for (const std::string_view name : {"hWnd = ", "Parent = ", "DragIcon = "}) {
            const size_t at = line.find(name);
            // "fd1.hWnd = 1234" becomes "fd1.hWnd = ". The dot or line start before the name keeps
            // properties whose names merely end the same way.
            if (at != std::string::npos && (at == 0 || line[at - 1] == '.')) line.resize(at + name.size());
        }
        out += line + "\n";
    }
    return out;
}

SessionResult RunSessionTwice(const std::string& script, const kvhost::HostConfig& config,
                              const std::filesystem::path& outputDir) {
    SessionResult first = RunSession(script, config, outputDir);
    // After a fault the second run would start from a disturbed state. Past this line first.fault
    // is empty, so assigning to it loses nothing.
    if (!first.fault.empty()) return first;
    const SessionResult second = RunSession(script, config, outputDir);
    first.fault = second.fault;
    if (WithoutHandles(second.transcript) != WithoutHandles(first.transcript) || second.status != first.status)
        first.fault += "a second run gave another transcript or status; ";
    return first;
}

std::filesystem::path ScriptFolder() { return std::filesystem::path(KVFD_SOURCE_DIR) / "tests" / "scripts"; }

std::filesystem::path EnterScriptFolder(const std::string& prefix) {
    const std::filesystem::path outputDir =
        std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
    std::filesystem::create_directories(outputDir);
    std::filesystem::current_path(ScriptFolder());
    return outputDir;
}

std::string ReproductionText(const std::string& script, const kvhost::HostConfig& config) {
    return ConfigLine(config) + "\n" + script;
}

void ArmWatchdog(unsigned seconds, const std::string& label) {
    // The label is copied, cut to 255 characters, before the alarm can fire.
    std::snprintf(watchdogLabel, sizeof watchdogLabel, "%s", label.c_str());
    std::signal(SIGALRM, &WatchdogFired);
    alarm(seconds);
}

void DisarmWatchdog() { alarm(0); }

}  // namespace kvfuzz
