/*
 * Turns PATTERN=COLOUR text into compiled matchers held in order, and gives a line the colour of
 * the first that matches. Every rule keeps its pattern as first written, so Recode starts from
 * that spelling each time and repeated recodings do not pile up. Add and Recode raise the
 * generation, which a caller can compare to notice that colours it worked out earlier are stale.
 */
#include "highlight_rules.h"

#include "xdg_paths.h"

namespace logscan {

bool HighlightRules::Add(std::string_view rule, std::string& error) {
    // Splitting at the last '=' lets the pattern hold some itself: "a=b=red" is the pattern "a=b"
    // in red. A split at 0 means an empty pattern and is refused.
    const size_t split = rule.rfind('=');
    if (split == std::string_view::npos || split == 0) {
        error = "expected PATTERN=COLOUR";
        return false;
    }
    const auto colour = ParseColour(rule.substr(split + 1));
    if (!colour) {
        error = "unknown colour \"" + std::string(rule.substr(split + 1)) + "\"";
        return false;
    }
    CompileError compileError;
    const PatternSpec written{std::string(rule.substr(0, split)), false, false};
    // A rule is only ever matched against one line at a time.
    const auto pattern = Pattern::CompileForLines(written, compileError);
    if (!pattern) {
        error = "at offset " + std::to_string(compileError.offset) + ": " + compileError.message;
        return false;
    }
    rules_.push_back({written, std::make_unique<LineMatcher>(pattern), *colour});
    ++generation_;
    error.clear();
    return true;
}

void HighlightRules::AddDefaults() {
    std::string unused;
    Add("\\b(?:ERROR|FATAL|CRITICAL)\\b=lightred", unused);
    Add("\\bWARN(?:ING)?\\b=lightyellow", unused);
}

void HighlightRules::AddFile(std::string_view text, std::vector<std::string>& errors) {
    size_t number = 0;
    while (!text.empty()) {
        const size_t feed = text.find('\n');
        std::string_view line = LineText(text.substr(0, feed));
        text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
        // Skipped lines are counted too, so the number in a message is the line's place in the
        // file.
        ++number;
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#') continue;
        std::string error;
        if (!Add(line, error)) errors.push_back(std::to_string(number) + ": " + error);
    }
}

void HighlightRules::Recode(const Recoder& recode) {
    for (Rule& rule : rules_) {
        const std::optional<PatternSpec> spec = recode(rule.written);
        // A matcher already built from this very spec stays, and the generation with it, so
        // recoding to the same text compiles nothing.
        if (rule.matcher && spec && rule.matcher->GetPattern().Spec() == *spec) continue;
        if (!rule.matcher && !spec) continue;
        CompileError error;
        const auto pattern = spec ? Pattern::CompileForLines(*spec, error) : nullptr;
        rule.matcher = pattern ? std::make_unique<LineMatcher>(pattern) : nullptr;
        ++generation_;
    }
}

std::optional<Rgb> HighlightRules::ColourOf(std::string_view line) {
    for (Rule& rule : rules_)
        if (rule.matcher && rule.matcher->Matches(line)) return rule.colour;
    return std::nullopt;
}

std::string HighlightRulesPath() { return XdgFile("XDG_CONFIG_HOME", ".config", "highlight"); }

}  // namespace logscan
