// Combinations of patterns as klogg writes them: quoted patterns joined by
// `and`, `or` and `not` (in that order of binding, loosest last: not binds
// tightest), with parentheses, e.g. "error" and not ("retry" or "timeout").
// The words are case-insensitive; inside quotes \" is a quote and \\ a
// backslash. Every pattern takes the query's literal and case settings.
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
