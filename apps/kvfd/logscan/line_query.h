// Combinations of patterns: patterns joined by AND, OR and NOT (NOT binds
// tightest, then AND, then OR), with parentheses, e.g.
//   error AND NOT (retry OR timeout)
// A pattern runs up to the next operator word, so it may hold spaces and
// anything else of a regular expression; the words are operators in
// capitals, between spaces. A pattern may be put in double quotes (\" is a
// quote, \\ a backslash inside), and next to quoted patterns and
// parentheses the words may be in any case, as klogg writes them:
// "error" and not ("retry" or "timeout"). Parentheses group when they hold
// an operator word or a quoted pattern; others belong to the pattern. Every
// pattern takes the query's literal, case and code rules.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "line_matcher.h"
#include "pattern.h"

namespace logscan {

class LineQuery {
public:
    // Null with `error` set (its offset into `text`) when it does not parse
    // or a pattern does not compile.
    static std::shared_ptr<const LineQuery> Parse(std::string_view text, bool literal, bool ignoreCase,
                                                  CompileError& error);
    // The same with every rule of `rules` but its text.
    static std::shared_ptr<const LineQuery> Parse(std::string_view text, const PatternSpec& rules,
                                                  CompileError& error);
    // What a filter's prompt holds: a combination when an operator joins
    // patterns (or the text is one quoted pattern), else the text itself as
    // one pattern, so that a pattern without AND, OR or NOT reads as it
    // always did. An error names the query's or the pattern's fault.
    static std::shared_ptr<const LineQuery> ParseFilter(const PatternSpec& spec, CompileError& error);

    // More than one pattern, or one under NOT.
    bool Combines() const { return nodes_[size_t(root_)].kind != Node::Kind::Pattern; }
    // The patterns whose matches show why a line was chosen: those not under
    // an odd number of NOTs.
    std::vector<std::shared_ptr<const Pattern>> Highlighted() const;

    // One thread's finder of the lines the query selects.
    std::unique_ptr<LineFinder> NewFinder() const;
    // The quoted patterns, for the positions a paint highlights.
    const std::vector<std::shared_ptr<const Pattern>>& Patterns() const { return patterns_; }

    struct Node {
        enum class Kind { Pattern, And, Or, Not } kind = Kind::Pattern;
        int pattern = -1;  // Kind::Pattern: index into Patterns()
        int left = -1, right = -1;
    };
    const std::vector<Node>& Nodes() const { return nodes_; }
    int Root() const { return root_; }

private:
    friend class QueryParser;
    std::vector<std::shared_ptr<const Pattern>> patterns_;
    std::vector<Node> nodes_;
    int root_ = -1;
};

}  // namespace logscan
