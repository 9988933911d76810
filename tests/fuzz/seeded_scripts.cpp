/*
 * Turns a seed into a configuration and a script, and reads a configuration back from a script's
 * first line. ScriptOfSeed draws both from one number sequence and takes the vocabulary from a
 * cache that lasts as long as the process. IsSyntaxError sorts errors by searching them for known
 * message parts.
 */
#include "seeded_scripts.h"

#include <array>
#include <map>
#include <sstream>
#include <string_view>
#include <tuple>

namespace kvfuzz {

const Vocabulary& VocabularyFor(const kvhost::HostConfig& config) {
    static std::map<std::tuple<uint16_t, bool>, Vocabulary> cache;
    // Configurations that differ only in relocation share an entry. Map elements do not move, so
    // returned references outlast later insertions.
    const auto key = std::make_tuple(config.hostVersion, config.designMode);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, ReadVocabulary(config)).first;
    return it->second;
}

SeededScript ScriptOfSeed(uint64_t seed) {
    SeededChoices choices(seed);
    SeededScript s;
    // The configuration is drawn first; another order would give the same seed another script.
    s.config = ChooseConfig(choices);
    s.text = GenerateScript(VocabularyFor(s.config), choices, kCommandsPerScript);
    return s;
}

bool IsSyntaxError(const std::string& errors) {
    static constexpr std::array<std::string_view, 12> kMalformed = {
        "unknown command", "wrong number of words", "bad number", "unknown key", "bad repeat",
        "unknown property", "unknown event", "unknown scroll code", "mouse needs", "dialog needs",
        "coordinates beyond", "out of range"};
    for (std::string_view m : kMalformed)
        if (errors.find(m) != std::string::npos) return true;
    return false;
}

kvhost::HostConfig ConfigOfScript(const std::string& text) {
    kvhost::HostConfig config;
    std::istringstream in(text.substr(0, text.find('\n')));
    std::string word;
    in >> word;
    // Any other first line gives the default configuration.
    if (word != "#" || !(in >> word) || word != "kvfd" || !(in >> word) || word != "run") return config;
    while (in >> word) {
        if (word == "--design") config.designMode = true;
        if (word == "--relocate") config.relocate = true;
        if (word == "--host-version" && in >> word)
            config.hostVersion = word == "1.00" ? 0x0100 : word == "2.00" ? 0x0200 : 0x0300;
    }
    return config;
}

}  // namespace kvfuzz
