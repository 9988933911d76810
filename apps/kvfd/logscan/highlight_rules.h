// Highlighting rules: a pattern and the colour that tints a whole line it
// matches. Rules are tried in order and the first that matches gives the
// colour: those of the command line (--highlight 'PATTERN=COLOUR'), then
// those of the rules file, then the defaults for the common levels.
//
// The rules file ($XDG_CONFIG_HOME/kvfd/highlight, by default
// ~/.config/kvfd/highlight) holds one rule a line, PATTERN=COLOUR, split at
// the last '='; PATTERN is a regular expression ("(?i)" in front folds
// case), COLOUR a name or #RRGGBB. Blank lines and lines starting with '#'
// are skipped.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colour.h"
#include "line_matcher.h"

namespace logscan {

class HighlightRules {
public:
    // Adds "PATTERN=COLOUR" after the rules held; an empty `error` means it was taken.
    bool Add(std::string_view rule, std::string& error);
    // Adds the defaults: ERROR, FATAL, CRITICAL and WARN, WARNING as words.
    void AddDefaults();
    // Adds the rules of a file's text; each rule refused is one message "LINE: why".
    void AddFile(std::string_view text, std::vector<std::string>& errors);

    // The rules' patterns (UTF-8, as written) read again for the text
    // shown, as `recode` turns them; one it cannot turn matches no line.
    using Recoder = std::function<std::optional<PatternSpec>(const PatternSpec& written)>;
    void Recode(const Recoder& recode);
    // A number that changes whenever the rules match otherwise.
    uint64_t Generation() const { return generation_; }

    // The colour of the first rule that matches the line.
    std::optional<Rgb> ColourOf(std::string_view line);
    size_t Size() const { return rules_.size(); }

private:
    struct Rule {
        PatternSpec written;
        std::unique_ptr<LineMatcher> matcher;  // null while the text shown cannot hold the pattern
        Rgb colour;
    };
    std::vector<Rule> rules_;
    uint64_t generation_ = 0;
};

// Where the rules file is looked for.
std::string HighlightRulesPath();

}  // namespace logscan
