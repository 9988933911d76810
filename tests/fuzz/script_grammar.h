// A generator of valid session scripts: every command of the script
// language, edge values for every property, handlers that set properties,
// load files or destroy controls, several controls. The same grammar is
// driven by a seeded generator (regression corpus, time-boxed runs) and by
// libFuzzer's data (the fuzz target), through ChoiceSource.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kvhost/host.h"

namespace kvfuzz {

class ChoiceSource {
public:
    virtual ~ChoiceSource() = default;
    // A number in 0 .. n - 1 (n >= 1).
    virtual uint32_t Below(uint32_t n) = 0;
    // True once the source has nothing more to give (the script then ends).
    virtual bool Exhausted() const { return false; }
};

// Same numbers for the same seed on every platform (no std distributions).
class SeededChoices : public ChoiceSource {
public:
    explicit SeededChoices(uint64_t seed) : engine_(seed) {}
    uint32_t Below(uint32_t n) override { return uint32_t(engine_() % n); }

private:
    std::mt19937_64 engine_;
};

// What the class offers under one host configuration.
struct Vocabulary {
    struct Property {
        std::string name;
        kvhost::PropType type;
    };
    std::vector<Property> properties;
    std::vector<std::string> events;
};
// Starts the host with `config`, reads the class and stops it again.
Vocabulary ReadVocabulary(const kvhost::HostConfig& config);

// One session's host configuration, chosen from the source: host version,
// design mode, relocation stress.
kvhost::HostConfig ChooseConfig(ChoiceSource& choices);

// A whole script of at most `maxCommands` top-level commands. File names
// are relative to tests/scripts, as the scripts kept there name them.
std::string GenerateScript(const Vocabulary& vocabulary, ChoiceSource& choices, int maxCommands);

// The `# kvfd run ...` options line that records a configuration in a script.
std::string ConfigLine(const kvhost::HostConfig& config);

}  // namespace kvfuzz
