// The lines holding one of a few literals of a few bytes, case by case: two
// probe bytes of each (its first and last) compared 32 positions at a time,
// each candidate then compared whole, and after a matching line the search
// goes on at the next. Dense matches cost a few steps a line instead of a
// matcher's call a match.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "line_matcher.h"
#include "pattern.h"

namespace logscan {

// The literals a line must hold one of for the pattern to match it, when the
// probe search can take it on this machine (a case-sensitive literal, or a
// regular expression of plain text and '|'); empty when it cannot.
std::vector<std::string> ProbeLiterals(const PatternSpec& spec);

struct LiteralWalk {
    enum class End { Done, Stopped, TooDense } end = End::Done;
    size_t resumeAt = 0;  // TooDense: the line start the caller searches on from
};

// Reports the lines of `buffer` (whole lines; the last may lack '\n')
// holding one of `literals` (from ProbeLiterals) to `sink`. Gives up with
// TooDense when candidates that fail pile up (a periodic text, say), so that
// the caller's linear matcher takes the rest.
LiteralWalk LiteralLines(std::string_view buffer, std::span<const std::string> literals, LineSink& sink);

}  // namespace logscan
