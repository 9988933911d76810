// The script and configuration of one seed, and what a finished session's
// errors say about the generator.
#pragma once
#include <cstdint>
#include <string>

#include "kvhost/host.h"
#include "script_grammar.h"

namespace kvfuzz {

struct SeededScript {
    kvhost::HostConfig config;
    std::string text;
};

// Top-level commands in a seeded script.
constexpr int kCommandsPerScript = 60;

// Reads the class once per configuration and keeps it.
const Vocabulary& VocabularyFor(const kvhost::HostConfig& config);
SeededScript ScriptOfSeed(uint64_t seed);

// A script error that only a malformed script gives (unknown command, bad
// number, ...), as opposed to one that comes from the session's state (a
// control destroyed by a handler): the generator must never write those.
bool IsSyntaxError(const std::string& errors);

// The options of a `# kvfd run ...` first line, if the script has one.
kvhost::HostConfig ConfigOfScript(const std::string& text);

}  // namespace kvfuzz
