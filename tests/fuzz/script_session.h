// Runs one session script in this process and checks what must hold after
// any script: the host's and platform's blocks, GDI objects and open files
// are back where they were, the exit status is one `kvfd run` gives, and the
// same script run again gives the same transcript.
#pragma once
#include <filesystem>
#include <string>

#include "kvhost/host.h"

namespace kvfuzz {

// Handlers that bounce input between windows are stopped after this many
// events from one line (kvfd run allows more).
constexpr long kHandlerInputBudget = 200;

struct SessionResult {
    int status = 0;
    std::string transcript, errors;
    std::string fault;  // empty when every check held
};

// Runs `script` once; `outputDir` receives its snapshots.
SessionResult RunSession(const std::string& script, const kvhost::HostConfig& config,
                         const std::filesystem::path& outputDir);
// Runs it twice and also compares the transcripts.
SessionResult RunSessionTwice(const std::string& script, const kvhost::HostConfig& config,
                              const std::filesystem::path& outputDir);

// The folder the generated scripts' file names are relative to.
std::filesystem::path ScriptFolder();
// Makes this process's snapshot folder, named from `prefix`, moves into
// ScriptFolder() and returns the snapshot folder.
std::filesystem::path EnterScriptFolder(const std::string& prefix);

// A script and its configuration as a file that `kvfd run` and the kept
// scripts of tests/scripts read.
std::string ReproductionText(const std::string& script, const kvhost::HostConfig& config);

// While a session runs, a watchdog ends the process (status 3) after
// `seconds`, naming `label` (a seed), so that a script that never ends
// fails as itself rather than as a ctest timeout.
void ArmWatchdog(unsigned seconds, const std::string& label);
void DisarmWatchdog();

}  // namespace kvfuzz
